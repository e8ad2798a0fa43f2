// Named moments of the host's writing paths where a power cut is hardest to survive.
//
// The program users get does nothing at them. The test build of the host
// (Zarto-Kelpin-Pro-faults, see tests/faults/) stops the process hard at the moment its
// environment names, so a test can cut the power exactly there instead of hoping a
// random kill lands in a window a few microseconds wide.
#pragma once

namespace zk {

void faultPoint(const char* step);

}  // namespace zk
