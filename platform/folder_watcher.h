#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

namespace sn {

// What happened to one entry of a watched folder.
enum class FolderEventKind {
  kAdded,        // created in the folder
  kRemoved,      // deleted from the folder
  kModified,     // a writer closed it after writing (one event per write session, not per write)
  kRenamedFrom,  // old name of a rename, or moved out of the folder
  kRenamedTo,    // new name of a rename, or moved into the folder
  kOverflow,     // the system dropped notices: the caller rescans the folder
};

struct FolderEvent {
  FolderEventKind kind = FolderEventKind::kAdded;
  std::string name;     // as it is on disk (UTF-8), no folder part; empty for kOverflow
  uint32_t cookie = 0;  // equal on the two halves of one rename
  bool isFolder = false;
};

// Change notices of one folder (not its subfolders). One thread waits; any thread may stop.
class FolderWatcher {
 public:
  // Size of the notice buffer read at once.
  static constexpr size_t kBufferSize = 61440;

  enum class WaitResult {
    kEvents,   // `events` holds what happened, in order
    kStopped,  // Stop() was called; every later Wait returns this too
    kFailed,   // the watch is gone (folder deleted or unmounted) or reading failed
  };

  virtual ~FolderWatcher() = default;
  // Blocks until notices arrive or the watcher is stopped; `events` is replaced.
  virtual WaitResult Wait(std::vector<FolderEvent>& events) = 0;
  // Ends the current and every later Wait promptly. Safe from any thread, any number of times.
  virtual void Stop() = 0;

  // Waits and hands every event to `onEvent` until stopped (by `stop` or Stop()) or failed.
  WaitResult Run(std::stop_token stop, const std::function<void(const FolderEvent&)>& onEvent);
};

// The inotify watcher of `folder`; nullptr with `error` set when the folder cannot be watched.
std::unique_ptr<FolderWatcher> WatchFolder(const std::string& folder, std::string* error = nullptr);

// Decodes a buffer of inotify records into events. Records the watcher does not ask for are
// skipped; `watchEnded` is set when the kernel removed the watch (IN_IGNORED).
std::vector<FolderEvent> ParseInotifyEvents(const void* data, size_t size, bool* watchEnded);

}  // namespace sn
