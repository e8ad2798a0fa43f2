/*
 * Makes random identifiers and checks text only for their form, keeping no record of those issued.
 */
#include "platform/random_id.hpp"

#include <algorithm>

#include "platform/platform.hpp"
#include "util/text.hpp"

namespace zk {

std::string randomID() {
  unsigned char bytes[16];
  if (!platform::secureRandom(bytes, sizeof bytes)) return {};
  return hexDigits(bytes, sizeof bytes);
}

bool isRandomID(std::string_view text) {
  // Without the size test, empty text would pass, since all_of is true for it.
  return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

}  // namespace zk
