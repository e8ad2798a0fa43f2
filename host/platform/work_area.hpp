// The work area as the desktop reports it in text (the root window's _NET_WORKAREA
// property on Linux), read into the platform's WorkArea.
#pragma once

#include <optional>
#include <string_view>

#include "platform/platform.hpp"

namespace zk {

// Reads "x,y,width,height": four decimal integers, each with an optional sign and
// optional blanks before it, separated by commas; whatever follows the fourth number
// is ignored. Nothing unless all four are read and width and height are above 0.
std::optional<platform::WorkArea> parseWorkArea(std::string_view text);

}  // namespace zk
