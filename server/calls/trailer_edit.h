#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "platform/folder_entries.h"

namespace sn::server {

// Bytes to put at a 1-based position of a trailer.
struct TrailerWrite {
  size_t position = 1;
  std::string bytes;
};

// Reads the trailer of an open stored file (its last 200 bytes) and writes what `edit`
// makes of it in place, nothing else of the file. A file shorter than a trailer, or whose
// last 200 bytes lack "NUM" at 2-4, is left as it is. False when nothing was written.
bool EditTrailer(const UniqueFd& file, const std::function<TrailerWrite(std::string_view)>& edit);

}  // namespace sn::server
