#pragma once
#include <sys/types.h>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "common/system/log_file.h"
#include "manager/device_table_cache.h"
#include "manager/manager_state.h"
#include "manager/spool_room.h"
#include "platform/clock.h"
#include "platform/folder_watcher.h"

namespace sn::manager {

// Which file a name stands for.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  time_t changedSec = 0;
  long changedNsec = 0;
  bool operator==(const FileIdentity&) const = default;
};

// Where the workers hand the recordings: the processor's Process.
using JobHandler = std::function<ProcessResult(const RecordingJob&)>;
JobHandler HandlerOf(RecordingProcessor& processor);

struct SpoolWatcherOptions {
  int workers = 4;
  // A full scan of the spool this often takes up what a retry or a lost notice left there.
  Clock::Duration rescanEvery = std::chrono::seconds(30);
  // A recording the processor could not file now waits this long before it is taken again.
  Clock::Duration retryPause = kProcessRetryPause;
  // A recording whose number look-up asked for its next try waits this long, off the workers.
  Clock::Duration lookupPause = kLookupPause;
  // While recordings wait because the spool's disk is full, it is looked at this often, and
  // they are taken again as soon as it has room.
  Clock::Duration roomPollEvery = std::chrono::seconds(2);
};

// The spool watcher (`ServiceTh`): every finished recording ("0" name) renamed into
// TempData, and every one a scan finds there (at start, after a notice overflow, and
// periodically), is parsed, looked up in its family's device table and handed to a pool of
// workers. A recording whose number look-up waits for its next try leaves its worker and is
// handed over again after the look-up pause, so that waiting look-ups never hold up other
// recordings; a stop ends those waits at once. A recording is in hand at most once at a time.
// One the processor asks to retry is
// taken again by a scan after the retry pause; one that failed, likewise up to
// kMaxProcessAttempts times, and then (like one the processor called done but left in the
// spool) not again while that file stays. Names that do not parse and unknown serials are
// logged once each and left alone.
class SpoolWatcher {
 public:
  SpoolWatcher(std::string managerDir, JobHandler handler, const TextLog& log, Clock& clock,
               SpoolWatcherOptions options = {});
  ~SpoolWatcher();
  SpoolWatcher(const SpoolWatcher&) = delete;
  SpoolWatcher& operator=(const SpoolWatcher&) = delete;

  // Starts the workers, scans the spool once, then starts the periodic scans and (unless
  // `watcher` is null, when TempData cannot be watched) the watch. The watcher must already
  // be watching when it is given here, so that nothing renamed during the scan is missed.
  void Start(std::unique_ptr<FolderWatcher> watcher);
  // Ends the watch, the scans and the look-up waits; waits for the jobs under way; queued and
  // waiting ones stay in the spool.
  void Stop();

  // Scans TempData now.
  void Rescan();
  // Offers one name as a notice of its rename would.
  void Offer(const std::string& name);

  // No job queued or under way.
  bool Idle() const;

  std::string tempDataDir() const { return managerDir_ + "/TempData"; }

 private:
  void WorkerLoop(std::stop_token stop);
  void WatchLoop(std::stop_token stop);
  void TimerLoop(std::stop_token stop);
  void LookupTimerLoop(std::stop_token stop);
  void RoomLoop(std::stop_token stop);
  bool WaitingForRoom() const;  // under mu_
  void OnEvent(const FolderEvent& event);
  void ReportOnce(const std::string& name, const std::string& message);
  // The file that stands for a recording in the spool: its journal, else the recording.
  std::optional<FileIdentity> Present(const std::string& key) const;

  std::string managerDir_;
  JobHandler handler_;
  const TextLog& log_;
  Clock& clock_;
  SpoolWatcherOptions options_;
  std::unique_ptr<FolderWatcher> watcher_;

  std::mutex offerMu_;  // one offer or scan at a time, so a name is never queued twice
  mutable std::mutex mu_;
  std::condition_variable_any cv_;
  std::deque<RecordingJob> queue_;
  struct Waiting {
    RecordingJob job;
    std::chrono::steady_clock::time_point due;
  };
  std::deque<Waiting> waiting_;  // look-ups between tries, due in order (one pause for all)
  std::condition_variable_any waitingCv_;
  std::set<std::string> inFlight_;  // queued or being processed
  struct Retry {
    int attempt = 1;  // of the next hand-over
    std::chrono::steady_clock::time_point notBefore;
    bool forRoom = false;  // asked for while the spool's disk was full
  };
  std::map<std::string, Retry> retries_;
  std::map<std::string, FileIdentity> leftBehind_;  // done, yet still in the spool: that file
  std::set<std::string> reported_;                  // logged as unusable; logged again only
                                                    // after the name has left the spool

  std::vector<std::jthread> workers_;
  std::jthread timer_;
  std::jthread lookupTimer_;
  SpoolRoom room_;
  DeviceTableCache tables_;  // line names of the recordings offered
  std::condition_variable_any roomCv_;
  std::jthread roomWatch_;
  std::jthread watch_;
  bool started_ = false;
};

}  // namespace sn::manager
