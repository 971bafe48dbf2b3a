#pragma once
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <thread>

#include "manager/manager_state.h"
#include "platform/clock.h"
#include "platform/disk_space.h"
#include "platform/named_mutex.h"

namespace sn::manager {

// What the settings thread hands to retention when it starts it; kept for the thread's life.
struct RetentionSettings {
  int32_t keepDays = 0;     // days of this many whole days or more from today go; 0: none by age
  int32_t sizeLimit = 100;  // per cent of its disk the store may take; 100: none by size
  std::string recFolder;    // the store is recFolder/VoiceData
};

// What retention shares with the rest of the manager.
struct RetentionContext {
  SettingsCache& settings;  // useDb and dbFolder, read at each row deletion
  std::string locksFolder;  // SNManager/.locks, home of "mutexconv"
  DiskSpace& disk = SystemDiskSpace();
  Clock& clock = SystemClock();
  // Removes one file of an open day folder; unlinkat when empty. Tests make removals fail.
  std::function<bool(int dayFolderFd, const std::string& name)> removeFile;
};

struct RetentionSchedule {
  // The first pass comes soon after start, so that a machine restarted every day still
  // deletes old recordings; then one pass every 20 hours.
  Clock::Duration firstPass = std::chrono::minutes(3);
  Clock::Duration interval = std::chrono::hours(20);
};

// What one pass did, for tests and callers that want to know.
struct RetentionResult {
  int filesDeleted = 0;
  int foldersRemoved = 0;
  uint64_t bytesFreed = 0;
};

// The retention thread: deletes stored recordings whose trailer allows it by age and by the
// store's share of its disk, and their rows of "calls" when the database is in use.
class DeleteFileTh {
 public:
  DeleteFileTh(RetentionSettings settings, RetentionContext context,
               RetentionSchedule schedule = {});
  ~DeleteFileTh();  // stops and joins
  DeleteFileTh(const DeleteFileTh&) = delete;
  DeleteFileTh& operator=(const DeleteFileTh&) = delete;

  void Start();
  // Asks the thread to end; it ends at once from its wait, or after the day folder in hand.
  void Stop();

  // The thread's body: waits, passes, waits, until `stop`.
  void Run(std::stop_token stop);
  // One pass: the step by age, then the step by size. A stop is seen between day folders.
  RetentionResult RunPass(std::stop_token stop = {});

  // True when the byte 200 before the end of the file (its first byte when it is shorter)
  // is "I": the recording may be deleted automatically. A symlink is never followed.
  static bool HasTagTrailer(const std::string& path);
  // Deletes the rows of the recording `fileName` of the day folder `dayFolder` when the
  // database is in use. Errors are ignored.
  void DeleteCallRow(const std::string& fileName, const std::string& dayFolder);

 private:
  struct Day;
  void StepByAge(std::stop_token stop, RetentionResult& result);
  void StepBySize(std::stop_token stop, RetentionResult& result);
  uint64_t ClearDay(int storeFd, const std::string& name, RetentionResult& result);
  uint64_t DaySize(int storeFd, const std::string& name);

  const RetentionSettings settings_;
  RetentionContext context_;
  const RetentionSchedule schedule_;
  NamedMutex storeMutex_;
  std::jthread thread_;
};

}  // namespace sn::manager
