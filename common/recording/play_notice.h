#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/system/timed_lock.h"

namespace sn {

// The new-call notice "play<N>" in TempData that the data server reads, pushes and deletes:
// 260 bytes of Windows-1251 text, no terminator, 1-based:
//   1-15 serial, 16-17 channel, 18-33 line name (blank-padded or cut), 34-52 start
//   "dd.mm.yyyy hh mm ss", 53-60 duration "hh mm ss", 61-260 the trailer's tag text.
constexpr size_t kPlayNoticeLength = 260;
constexpr const char* kPlayNoticePrefix = "play";
constexpr const char* kNoticeLockName = "muaddtofile";
constexpr std::chrono::milliseconds kNoticeLockWait{5000};

struct PlayNoticeFields {
  std::string serial;    // 15 characters
  std::string channel;   // 2 characters, "5." already turned into "05"
  std::string lineName;  // UTF-8, trimmed
  std::string start;     // "dd.mm.yyyy hh mm ss"
  int64_t durationSeconds = 0;
  std::string tagText;  // the 200 characters BuildTagText gave
};

// "hh mm ss". The field holds 8 characters, so a duration of 100 hours or more is written as
// "99 59 59" and the notice keeps its 260 bytes.
std::string NoticeDurationText(int64_t seconds);

// Exactly kPlayNoticeLength bytes whatever the inputs: every field is padded or cut to its width.
std::string BuildPlayNotice(const PlayNoticeFields& fields);

// Writes the notices of one manager process. Their numbers run 1, 2, ..., 89, 0, 1, ...: one
// counter from 0 at start, stepped before each notice and only while the notice lock is held.
class PlayNoticeWriter {
 public:
  enum class Result { kWritten, kLockTimedOut, kNotWritten };

  PlayNoticeWriter(std::string tempDataDir, TimedLock& noticeLock)
      : tempDataDir_(std::move(tempDataDir)), lock_(noticeLock) {}

  // Takes the lock (at most 5000 ms); without it nothing is written and the counter stays.
  // A file of the same name still there (unread for 90 notices) is replaced.
  Result Write(const std::string& notice, int* numberUsed = nullptr);

 private:
  std::string tempDataDir_;
  TimedLock& lock_;
  int counter_ = 0;  // guarded by lock_
};

}  // namespace sn
