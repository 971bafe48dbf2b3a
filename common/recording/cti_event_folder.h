#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>

#include "common/recording/cti_legs.h"
#include "platform/clock.h"
#include "platform/folder_watcher.h"

namespace sn {

// The folder the outside CTI connector writes its event files into, as one reader sees it:
// every file that names an event is read, deleted and handed on in the order its notices
// come. The manager's follower and the data server's line monitor each follow their own.
class CtiEventFolder {
 public:
  using Apply = std::function<void(const CtiEvent&)>;

  static constexpr int kOpenAttempts = 100;
  static constexpr int kDeleteAttempts = 10;
  static constexpr std::chrono::milliseconds kRetryPause{100};

  // `apply` runs on the watch's thread (or the caller's, for OnEventFile).
  CtiEventFolder(std::string folder, Clock& clock, Apply apply);
  ~CtiEventFolder();  // Stop()
  CtiEventFolder(const CtiEventFolder&) = delete;
  CtiEventFolder& operator=(const CtiEventFolder&) = delete;

  // Watches the folder on a thread of its own; `watcher` replaces the folder's own watch
  // (tests). A folder that cannot be watched leaves the reader idle until stopped.
  void Start(std::unique_ptr<FolderWatcher> watcher = nullptr);
  // Ends the watch (a file in hand is finished first) and waits for the thread.
  void Stop();

  // One change notice: reads, deletes and applies the event file it names.
  void OnEventFile(const FolderEvent& event);

  const std::string& folder() const { return folder_; }

 private:
  void ReadEventFile(const std::string& name);
  void Rescan();
  bool Pause(std::chrono::milliseconds d);

  const std::string folder_;
  Clock& clock_;
  const Apply apply_;
  std::unique_ptr<FolderWatcher> watcher_;
  std::stop_token stop_;
  std::jthread thread_;
};

}  // namespace sn
