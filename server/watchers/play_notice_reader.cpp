#include "server/watchers/play_notice_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/recording/play_notice.h"
#include "common/text/text_codec.h"
#include "platform/folder_entries.h"

namespace sn::server {
namespace {

// 1-based positions and widths of the notice's fields.
std::string Field(const std::string& notice, size_t position, size_t width) {
  if (notice.size() < position) return {};
  return Cp1251ToUtf8(std::string_view(notice).substr(position - 1, width));
}

std::string ReadNotice(int fd) {
  std::string buffer(kPlayNoticeLength, '\0');
  size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t n = ::read(fd, buffer.data() + done, buffer.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  buffer.resize(::strnlen(buffer.data(), buffer.size()));
  return buffer;
}

}  // namespace

PlayNoticeReader::PlayNoticeReader(std::string tempDataDir, TimedLock& noticeLock, Clock& clock)
    : dir_(std::move(tempDataDir)), lock_(noticeLock), clock_(clock) {}

PlayNoticeReader::Result PlayNoticeReader::Take(const std::string& name) {
  const std::string path = dir_ + "/" + name;
  if (!lock_.TryLockFor(kNoticeLockWait)) return {Outcome::kLockBusy, {}};
  int fd = -1;
  for (int attempt = 1;; ++attempt) {
    // Read-only: a write open would be reported by the folder's watch as a new write. A link
    // is never followed, nor does a pipe or device under the name hold the reader up.
    fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 ? !IsRegularFile(fd) : errno == ELOOP) {
      // No notice the manager wrote: removed, so that its next notice of the name is written.
      if (fd >= 0) ::close(fd);
      ::unlink(path.c_str());
      lock_.Unlock();
      return {Outcome::kNotOpened, {}};
    }
    if (fd >= 0) break;
    if (errno == ENOENT) {
      lock_.Unlock();
      return {Outcome::kGone, {}};
    }
    lock_.Unlock();
    if (attempt == kAttempts) return {Outcome::kNotOpened, {}};
    clock_.SleepFor(kAttemptPause);
    if (!lock_.TryLockFor(kNoticeLockWait)) return {Outcome::kLockBusy, {}};
  }
  Result result{Outcome::kRead, ReadNotice(fd)};
  ::close(fd);
  // Its pushes go out even when it cannot be deleted.
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) break;
    if (attempt < kAttempts) clock_.SleepFor(kAttemptPause);
  }
  lock_.Unlock();
  return result;
}

NewCallRecordPush NoticeToPush(const std::string& notice) {
  NewCallRecordPush push;
  push.serial = Field(notice, 1, 15);
  push.channel = Field(notice, 16, 2);
  push.lineName = Field(notice, 18, 16);
  push.dateTime = Field(notice, 34, 19);
  push.duration = Field(notice, 53, 8);
  push.number = Field(notice, 65, 35);
  push.extensions = Field(notice, 168, 93);
  push.callerId = Field(notice, 136, 28);
  push.partIndex = 0;
  return push;
}

std::string NoticeExtensions(const std::string& notice) {
  std::string text = Field(notice, 168, 93);
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace sn::server
