#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace sn {

SingleInstance::~SingleInstance() {
  if (fd_ >= 0) close(fd_);
}

SingleInstance::Result SingleInstance::Acquire(const std::string& lockFile) {
  if (fd_ >= 0) return Result::kAcquired;
  int fd = open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0660);
  if (fd < 0 && errno == EACCES) fd = open(lockFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return Result::kFailed;
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const bool busy = errno == EWOULDBLOCK;
    close(fd);
    return busy ? Result::kAlreadyRunning : Result::kFailed;
  }
  fd_ = fd;
  return Result::kAcquired;
}

}  // namespace sn
