#pragma once
#include <sys/types.h>

#include <string>

namespace sn {

// Writes `text` to a temporary file beside `path` (fsynced) and renames it over, so a reader
// finds the old text or the new one, never a part. The folder is not created.
bool ReplaceFile(const std::string& path, const std::string& text, mode_t mode, std::string* error);

}  // namespace sn
