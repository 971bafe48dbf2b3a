#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace sn::test {

// The platform suite's helper program (tests/platform/helper).
inline std::string HelperProgram() {
  return SN_PLATFORM_HELPER;
}

// Starts the helper with `args` as a plain child of the test, so the test itself reaps it
// and reads its exit status.
pid_t SpawnHelper(const std::vector<std::string>& args);
// Waits for the child and returns its exit status, or -1 when a signal ended it.
int WaitExitStatus(pid_t pid);

}  // namespace sn::test
