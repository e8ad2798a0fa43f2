// The host's JSON encoding rules, shared by the replies (compact) and the data file
// (indented): object members in ascending byte order of their keys; "<", ">", "&",
// U+2028 and U+2029 escaped; invalid UTF-8 written as \ufffd; numbers in the shortest
// form that reads back to the same value.
#pragma once

#include <string>

#include <boost/json/value.hpp>

namespace zk {

// Compact text, no blanks.
std::string encodeJsonCompact(const boost::json::value& value);

// Indented by two spaces per level, "key": value, "[]"/"{}" for empty containers,
// no final line break.
std::string encodeJsonIndented(const boost::json::value& value);

}  // namespace zk
