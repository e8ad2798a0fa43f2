// Dates as HTTP writes them (Date, Last-Modified) and reads them (conditional requests).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace zk::http {

// The IMF-fixdate form, "Sun, 06 Nov 1994 08:49:37 GMT", whatever the locale.
std::string formatHttpDate(std::chrono::system_clock::time_point when);

// Any of the three forms HTTP/1.1 accepts: IMF-fixdate, the obsolete RFC 850 form and
// the asctime form. Nothing for any other text or an impossible date.
std::optional<std::chrono::sys_seconds> parseHttpDate(std::string_view text);

}  // namespace zk::http
