// Identifiers nobody can guess: the run key, stored attachment names, temporary files.
#pragma once

#include <string>
#include <string_view>

namespace zk {

// 32 lower-case hexadecimal digits spelling 16 bytes from the system's secure random
// source; "" when that source fails.
std::string randomID();
// True for text of that form.
bool isRandomID(std::string_view text);

}  // namespace zk
