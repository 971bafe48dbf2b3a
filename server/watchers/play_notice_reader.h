#pragma once
#include <optional>
#include <string>

#include "common/protocol/pushes.h"
#include "common/system/timed_lock.h"
#include "platform/clock.h"

namespace sn::server {

// Reads and deletes the manager's new-call notices in TempData. A notice is read only while
// "muaddtofile" is held, so that a notice the manager is still writing is never read.
class PlayNoticeReader {
 public:
  enum class Outcome {
    kRead,       // `notice` holds its text; the file was deleted (or 100 deletions failed)
    kGone,       // no such file (already read): nothing to push
    kNotOpened,  // 100 attempts to open it failed, or it is no regular file (removed): dropped
    kLockBusy,   // "muaddtofile" was not had within 5000 ms: try again later
  };
  struct Result {
    Outcome outcome = Outcome::kGone;
    std::string notice;  // 1251 bytes, up to the first zero byte, at most 260
  };

  static constexpr int kAttempts = 100;
  static constexpr Clock::Duration kAttemptPause{20};

  PlayNoticeReader(std::string tempDataDir, TimedLock& noticeLock, Clock& clock);

  Result Take(const std::string& name);

 private:
  const std::string dir_;
  TimedLock& lock_;
  Clock& clock_;
};

// The "a" push of a notice's text: its fields as they stand (blanks included), part "0".
NewCallRecordPush NoticeToPush(const std::string& notice);
// Positions 168-260 trimmed: the call's extensions as a number list text.
std::string NoticeExtensions(const std::string& notice);

}  // namespace sn::server
