#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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
// `beforeNaming`, when given, is told the inode of such a copy before it gets its name, so that
// a kill after the naming finds the copy stored.
using BeforeNaming = std::function<void(uint64_t inode)>;
StoreResult MoveIntoStore(const std::string& sourcePath, const std::string& dayFolder,
                          const std::string& lineName, const std::string& hhmmss,
                          TimedLock& storeLock, Clock& clock,
                          const BeforeNaming& beforeNaming = {});

// Appends the 200-byte trailer of `tagText` to the spool recording and moves it into the store.
// A spool file that already ends with this trailer (a try cut short after the append) is not
// extended again. Only a regular file is taken, never what a symbolic link points at. When the
// move does not succeed the spool file is cut back to its old size, so a later try finds it as
// it was. No space, a read-only or a full quota on the way count as a store out of reach.
StoreResult AppendTrailerAndMove(const std::string& spoolPath, const std::string& dayFolder,
                                 const std::string& lineName, const std::string& hhmmss,
                                 const std::string& tagText, TimedLock& storeLock, Clock& clock,
                                 const BeforeNaming& beforeNaming = {},
                                 const std::function<void()>& afterTrailer = {});

// Where an earlier try put a file: the day folder's <line><hhmmss>.wav names from `hhmmss` on
// whose inode is one of `inodes` (0s are ignored). kStored with its time and path, or kFailed.
StoreResult FindStoredFile(const std::string& dayFolder, const std::string& lineName,
                           const std::string& hhmmss, const std::vector<uint64_t>& inodes);

// No space, a read-only file system or a full quota: waiting helps, nothing else does.
bool IsNoRoomError(int err);

// Removes what a killed copy or conversion left in the store: the manager's own temporaries
// (".<store name>.<pid>-<n>.part") in the newest `days` day folders of `storeRoot`.
void RemoveStaleStoreTemporaries(const std::string& storeRoot, int days);
bool IsManagerStoreTemporary(std::string_view name);

}  // namespace sn::manager
