#pragma once
#include <string>

#include "common/system/timed_lock.h"
#include "platform/clock.h"

namespace sn::manager {

constexpr const char* kStoreLockName = "mutexconv";
// Bounds of the retries that once were endless: opening the spool file for the trailer and
// transient failures of a move are tried 500 times 10 ms apart (5 s); a destination name that
// is taken steps on by one second at most 3600 times.
constexpr int kStoreAttempts = 500;
constexpr int kMaxNameSteps = 3600;

enum class StoreOutcome {
  kStored,
  kStoreUnreachable,  // the day folder is missing, read-only, full or not ours: try later
  kSourceMissing,     // the spool file is gone
  kFailed,            // anything else (no free name, a transient fault that did not pass)
};

struct StoreResult {
  StoreOutcome outcome = StoreOutcome::kFailed;
  std::string storedTime;  // the hhmmss of the name taken; differs from the asked one when taken
  std::string path;        // the stored file
  std::string error;       // what failed, for the log
};

// The next second of "hhmmss"; empty when the text is no time or is 23:59:59 already.
std::string NextSecondText(const std::string& hhmmss);

// Moves the complete file `sourcePath` into `dayFolder` as <line><hhmmss>.wav (line with the
// store's replacement of separators) while holding the store lock. A name that is taken is
// never overwritten: the next free second is taken instead. Across file systems the file is
// copied to a hidden temporary name in the day folder, synced, given its name and only then
// removed from its old place.
StoreResult MoveIntoStore(const std::string& sourcePath, const std::string& dayFolder,
                          const std::string& lineName, const std::string& hhmmss,
                          TimedLock& storeLock, Clock& clock);

// Appends the 200-byte trailer of `tagText` to the spool recording and moves it into the store.
// When the move does not succeed the spool file is cut back to its old size, so a later try
// finds it as it was.
StoreResult AppendTrailerAndMove(const std::string& spoolPath, const std::string& dayFolder,
                                 const std::string& lineName, const std::string& hhmmss,
                                 const std::string& tagText, TimedLock& storeLock, Clock& clock);

}  // namespace sn::manager
