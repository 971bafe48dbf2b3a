#pragma once
#include <string>

namespace sn {

// Names of the machine-wide locks the programs share, and their folder.

// Serialises every change of the store (moves, conversions, retention) with the data
// server's scan of it; waited for without time-out.
constexpr const char* kStoreMutexName = "mutexconv";

// SNManager/.locks: where the machine-wide named mutexes live.
inline std::string MachineLocksFolder(const std::string& managerDir) {
  return managerDir + "/.locks";
}

}  // namespace sn
