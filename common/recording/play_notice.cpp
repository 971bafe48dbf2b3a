#include "common/recording/play_notice.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/text/outside_text.h"
#include "common/text/seconds_to_time_text.h"
#include "common/text/text_codec.h"

namespace sn {
namespace {

std::string Fit(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

constexpr int64_t kMaxNoticeSeconds = 99 * 3600 + 59 * 60 + 59;

}  // namespace

std::string NoticeDurationText(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  if (seconds > kMaxNoticeSeconds) seconds = kMaxNoticeSeconds;
  return SecondsToTimeText(static_cast<int32_t>(seconds), " ");
}

std::string BuildPlayNotice(const PlayNoticeFields& f) {
  std::string notice;
  notice.reserve(kPlayNoticeLength);
  notice += Fit(Utf8ToCp1251(BlankControlCharacters(f.serial)), 15);
  notice += Fit(Utf8ToCp1251(BlankControlCharacters(f.channel)), 2);
  notice += Fit(Utf8ToCp1251(BlankControlCharacters(f.lineName)), 16);
  notice += Fit(Utf8ToCp1251(BlankControlCharacters(f.start)), 19);
  notice += Fit(NoticeDurationText(f.durationSeconds), 8);
  // The tag text is already 1251; a zero byte in it would cut the notice for its reader.
  notice += Fit(BlankControlCharacters(f.tagText), 200);
  return notice;
}

PlayNoticeWriter::Result PlayNoticeWriter::Write(const std::string& notice, int* numberUsed) {
  TimedLockGuard guard(lock_, kNoticeLockWait);
  if (!guard.locked()) return Result::kLockTimedOut;
  if (++counter_ == 90) counter_ = 0;
  if (numberUsed) *numberUsed = counter_;
  const std::string path = tempDataDir_ + "/" + kPlayNoticePrefix + std::to_string(counter_);
  // A notice is written over an old file of its name in place: cutting that back first would
  // make the file system write its blocks out with the next commit of its journal, which every
  // database commit beside it then waits for. The old file is opened without O_CREAT, which
  // would lock the spool folder against the other writers in it. A link of that name is
  // replaced, never followed, and so is a pipe or a device (opened without waiting for a reader).
  int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  bool replace = fd < 0 && (errno == ELOOP || errno == ENXIO);  // ENXIO: a pipe nobody reads
  if (fd < 0 && errno == ENOENT)
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  // The file as it was before this notice: what kind it is, and how long.
  struct stat st {};
  if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fd);
    fd = -1;
    replace = true;
  }
  if (replace && ::unlink(path.c_str()) == 0) {
    st = {};
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  }
  if (fd < 0) return Result::kNotWritten;
  const ssize_t n = ::pwrite(fd, notice.data(), notice.size(), 0);
  // What an old, longer file held past the notice goes; one of the notice's own size is not cut,
  // as that too would be a journalled change of the file.
  const bool cut = st.st_size <= static_cast<off_t>(notice.size()) ||
                   ::ftruncate(fd, static_cast<off_t>(notice.size())) == 0;
  const bool closed = ::close(fd) == 0;
  return n == static_cast<ssize_t>(notice.size()) && cut && closed ? Result::kWritten
                                                                   : Result::kNotWritten;
}

}  // namespace sn
