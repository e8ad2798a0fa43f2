#include "fault_point.hpp"

namespace zk {

// The shipped program: no moment is a fault point. The test build links its own
// definition (tests/faults/armed_fault_point.cpp) in place of this one.
void faultPoint(const char*) {}

}  // namespace zk
