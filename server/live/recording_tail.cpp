#include "server/live/recording_tail.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace sn::server {

void RecordingTail::Reset() {
  path_.clear();
  size_ = 0;
  sent_ = false;
}

std::optional<std::string> RecordingTail::Next(const std::string& path) {
  // Read-only: a write open would be reported by the folder's watch as a new write. Only a
  // recording is heard: a link is not followed, and a pipe or device is not waited on.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  if (path != path_) {
    // Another recording: its first block.
    path_ = path;
    size_ = 0;
    sent_ = false;
  }
  std::optional<std::string> block;
  if (size != size_ && size >= block_ + header_) {
    uint64_t n = block_;
    if (sent_ && size > size_) n = std::min<uint64_t>(size - size_, block_);
    sent_ = true;
    block.emplace(block_, '\0');
    size_t done = 0;
    while (done < n) {
      const ssize_t got =
          ::pread(fd, block->data() + done, n - done, static_cast<off_t>(size - n + done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;  // what was read stays, the rest zeros
      done += static_cast<size_t>(got);
    }
  }
  ::close(fd);
  size_ = size;
  return block;
}

}  // namespace sn::server
