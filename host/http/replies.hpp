// The one way a route sends a JSON reply.
#pragma once

#include <boost/json/value.hpp>

#include "http/message.hpp"

namespace zk::http {

// Sets "Content-Type: application/json; charset=utf-8" and the body to the value as
// compact JSON (members in key order, the host's escapes) followed by one line feed.
// The status is left as it is.
void writeJSON(Response& reply, const boost::json::value& value);

// A 200 reply holding `value` through writeJSON.
Response jsonReply(const boost::json::value& value);

}  // namespace zk::http
