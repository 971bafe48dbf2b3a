#pragma once
#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

namespace sn {

// Replaces a file that other programs must always find whole: the bytes go to a temporary
// file beside it (name + ".tmp" + 6 random characters), which is fsynced and then renamed
// over the old file; the folder is fsynced after the rename. Readers see either the old
// file or the new one, never a part.
struct AtomicWriteOptions {
  mode_t mode = 0600;
  // Fail instead of replacing an existing file (renameat2 with RENAME_NOREPLACE).
  bool noReplace = false;
  // Called with the synced temporary file's path just before the rename; returning false
  // stops there as if the process had died: the temporary file stays, the old file is
  // untouched. For tests of interrupted saves.
  std::function<bool(const std::string& tempPath)> beforeRename;
};

// Returns false with a reason in `error` when the file was not replaced.
bool WriteFileAtomically(const std::string& path, std::string_view bytes,
                         const AtomicWriteOptions& options, std::string& error);

}  // namespace sn
