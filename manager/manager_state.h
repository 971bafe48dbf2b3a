#pragma once
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace sn::manager {

// What the manager keeps of the settings file "data", as last read whole.
struct ManagerSettings {
  std::string recFolder;
  int32_t minLen = 0;
  int32_t numberMode = 0;  // 0 none, 1 call accounting, 2 tone/pulse analysis, 3 CTI
  std::string tariffFolder;
  int32_t recFilter = 0;
  std::string excludeList;  // number lists as stored, not expanded
  std::string includeList;
  std::string fmt1;         // storage format of VB recordings: 18 + X bytes (format record + extra)
  std::string fmt2;         // storage format of VA and VC recordings
  int32_t keepDays = 0;     // handed to retention when it starts
  int32_t sizeLimit = 100;  // per cent of the store's disk
  bool splitTransfers = false;
  bool logging = false;
  bool useDb = false;
  std::string dbFolder;
  std::vector<std::string> hiddenNumbers;  // hiddenNumbers expanded
};

// The settings cache under `SettingsLock`: waits are bounded at 5000 ms; a wait that runs
// out touches nothing.
class SettingsCache {
 public:
  static constexpr std::chrono::milliseconds kLockWait{5000};

  // A copy of the cache; nullopt when the lock could not be had in time.
  std::optional<ManagerSettings> Snapshot() const;
  bool Replace(const ManagerSettings& settings);
  bool everRead() const;

 private:
  mutable std::timed_mutex lock_;
  ManagerSettings settings_;
  bool everRead_ = false;
};

// One entry of the shared call lists (`CallNumbers`, `CallExtensions`, `CallCallerIds`,
// `CallTrunks`, `CallIsLeg`, `CallStamps` kept as one record per index).
struct CallEntry {
  std::string number;  // "incoming" for an incoming CTI call
  std::string extension;
  std::string callerId;
  std::string trunk;
  int32_t isLeg = 0;
  Clock::WallTime stamp{};
};

// The shared call lists under "mutexgetnum" (waits bounded at 5000 ms). Followers append,
// the processor searches and erases, the settings thread empties them when a follower starts.
class CallLists {
 public:
  static constexpr std::chrono::milliseconds kLockWait{5000};

  class Guard {
   public:
    explicit Guard(CallLists& lists);
    bool locked() const { return lock_.owns_lock(); }
    std::vector<CallEntry>& entries() { return lists_.entries_; }

   private:
    CallLists& lists_;
    std::unique_lock<std::timed_mutex> lock_;
  };

  // Convenience for followers: false when the lock could not be had in time.
  bool Append(CallEntry entry);
  bool Clear();

 private:
  std::timed_mutex mutex_;
  std::vector<CallEntry> entries_;
};

// A finished recording handed over by the spool watcher.
struct RecordingJob {
  std::string spoolName;  // its spool name with the first character "0"
  std::string lineName;   // trimmed, UTF-8
  bool vbFamily = false;
  bool toneDialling = false;  // VB only: the line dials by tone
  int attempt = 1;            // 1 on hand-over; the spool watcher counts its retries
  // When the spool watcher took the recording: the number look-up's window counts from here,
  // however long the job then waits for a worker. Unset: when the processor begins.
  Clock::WallTime acceptedAt{};
};

// How the processing of a recording ended. Nothing recorded is lost on the way: a recording
// that could not be filed stays in TempData.
enum class ProcessResult {
  kDone,         // filed, discarded by the rules (too short, filtered) or gone from the spool
  kRetryLater,   // the store or the settings cannot be reached now: hand the same job over again
                 // after kProcessRetryPause, as long as the file is in the spool
  kFailed,       // processing failed: hand it over again after kProcessRetryPause while
                 // attempt < kMaxProcessAttempts; after that it is left in the spool (logged)
  kLookUpLater,  // the number look-up waits for its next try: hand the same job over again
                 // after kLookupPause; nothing is held meanwhile, and a stop drops the wait
                 // (the recording stays in the spool and is filed at the next start)
};
constexpr int kMaxProcessAttempts = 5;
constexpr std::chrono::seconds kProcessRetryPause{30};
// The pause between two tries of a number look-up.
constexpr std::chrono::milliseconds kLookupPause{1000};

// Files one finished recording: the recording processor. Safe to call from several threads.
class RecordingProcessor {
 public:
  virtual ~RecordingProcessor() = default;
  virtual ProcessResult Process(const RecordingJob& job) = 0;
  // Once the settings are read, before the first recording.
  virtual void AtStart() {}
};

}  // namespace sn::manager
