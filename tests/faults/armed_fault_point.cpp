// The fault points of the test build: the host stops itself, as a power cut would stop
// it, at the step that ZK_FAULT_STEP names (read once, at the first step reached).
#include <string>

#include "fault_point.hpp"
#include "platform/platform.hpp"

namespace zk {

void faultPoint(const char* step) {
  static const std::string armed = platform::environmentVariable("ZK_FAULT_STEP");
  if (!armed.empty() && armed == step) platform::stopNow();
}

}  // namespace zk
