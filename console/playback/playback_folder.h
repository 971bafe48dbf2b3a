#pragma once
#include <string>

#include "platform/registry.h"

namespace sn::console {

// Where the console keeps its playback copies: the machine's "TempData" value of the console's
// key, trimmed and without one trailing "/", when it is there, not empty and fits 256 bytes
// with its terminator; otherwise `documents` (the user's documents folder), trimmed.
std::string ConfiguredPlaybackFolder(const Registry& registry, const std::string& documents);

// The folder the copies go to: `chosen`, made (mode 0700, with its missing parents) when it is
// not there; when it cannot be made, `cache` (made the same way). "" when neither can be had;
// `error` then says why.
std::string PreparePlaybackFolder(const std::string& chosen, const std::string& cache,
                                  std::string* error = nullptr);

}  // namespace sn::console
