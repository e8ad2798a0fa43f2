// Identifiers nobody can guess: the run key, stored attachment names, temporary files.
#pragma once

#include <string>

namespace zk {

// 32 lower-case hexadecimal digits spelling 16 bytes from the system's secure random
// source; "" when that source fails.
std::string randomID();

}  // namespace zk
