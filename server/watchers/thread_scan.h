#pragma once
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "common/system/timed_lock.h"
#include "platform/clock.h"
#include "platform/folder_watcher.h"
#include "server/server_parts.h"
#include "server/server_state.h"
#include "server/watchers/play_notice_reader.h"
#include "server/watchers/spool_event.h"

namespace sn::server {

// `ThreadScan`, the spool watcher: a recording created in TempData pushes "b", one renamed
// pushes "d", both keep `ActiveRecordings`; a new-call notice is read, deleted and pushed as
// "a" to the consoles whose user may see the call. The watcher only classifies, reads and
// hands the pushes to the per-console queues, so a slow console never holds it up; notices
// are read on a thread of their own, so a busy "muaddtofile" never holds up "b" and "d".
//
// At start, and after the system dropped notices (overflow), a listing of TempData sets
// `ActiveRecordings` to the recordings in progress ("3" names) and takes up every notice
// present. Until the first start or finish event, a write to a "3" recording lists it too.
class ThreadScan : public ServerWorker {
 public:
  // What the watcher reads and keeps: the recordings in progress (under dataLock) and the
  // users for the notices' scopes, the pushes, and the changes the live sessions follow.
  struct Parts {
    const ServerCommon& common;
    SettingsStore& data;
    PushDelivery& pushes;
    SpoolChanges& spoolChanges;
  };
  struct Options {
    // After "muaddtofile" was not had within 5000 ms, the notice is tried again this much later.
    Clock::Duration busyRetry = std::chrono::seconds(1);
  };

  // `watcher` watches TempData already, so that nothing happening during the first listing
  // is missed.
  ThreadScan(const Parts& parts, std::unique_ptr<FolderWatcher> watcher,
             std::unique_ptr<TimedLock> noticeLock, Clock& clock, Options options);
  ~ThreadScan() override;

  bool firstScan() const { return firstScan_; }
  std::string tempDataDir() const { return parts_.common.paths.managerDir + "/TempData"; }

 private:
  void Watch(std::stop_token stop);
  void Handle(const FolderEvent& event);
  void Relist();
  void QueueNotice(const std::string& name);
  void ReadNotices(std::stop_token stop);
  void PushNotice(const std::string& notice);

  const Parts parts_;
  std::unique_ptr<FolderWatcher> watcher_;
  std::unique_ptr<TimedLock> noticeLock_;
  Clock& clock_;
  const Options options_;
  PlayNoticeReader reader_;
  std::atomic<bool> firstScan_{true};

  std::mutex noticeMu_;
  std::condition_variable_any noticeCv_;
  std::deque<std::string> notices_;
  std::set<std::string> queued_;

  std::jthread noticeThread_;
  std::jthread watchThread_;
};

// The spool watcher of `state`'s TempData; null (logged) when the folder cannot be watched.
std::unique_ptr<ServerWorker> StartThreadScan(ServerState& state);

}  // namespace sn::server
