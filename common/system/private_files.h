#pragma once
#include <sys/types.h>

namespace sn {

// Recordings, the databases and the logs are for root and the group of the installation
// only: files 0640, folders 0750. The unit sets the same mask; a program started by hand
// sets it itself, first thing.
inline constexpr mode_t kPrivateFileMask = 0027;

void UsePrivateFileModes();

}  // namespace sn
