// Content types by file extension, and sniffing from the first bytes.
#pragma once

#include <string>
#include <string_view>

namespace zk::http {

// The extension of a path by the static file rule: from the last "." to the end,
// unless a "/" or "\" comes after it; "" when there is none.
std::string_view extensionOf(std::string_view path);

// The type for an extension (looked up as given, then in lower case), or "".
std::string typeForExtension(std::string_view extension);

// The type read from the first bytes of a content (the WHATWG MIME sniffing rules
// a file server uses); "application/octet-stream" when nothing matches.
std::string sniffContentType(std::string_view firstBytes);

}  // namespace zk::http
