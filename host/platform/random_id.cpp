#include "platform/random_id.hpp"

#include "platform/platform.hpp"
#include "util/text.hpp"

namespace zk {

std::string randomID() {
  unsigned char bytes[16];
  if (!platform::secureRandom(bytes, sizeof bytes)) return {};
  return hexDigits(bytes, sizeof bytes);
}

}  // namespace zk
