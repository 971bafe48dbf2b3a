#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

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

SingleInstance::Result SingleInstance::AcquirePerLogon(const std::string& name) {
  const std::string folder = PerLogonLockFolder();
  if (folder.empty() || name.empty() || name.find('/') != std::string::npos) return Result::kFailed;
  return Acquire(folder + "/" + name);
}

std::string PerLogonLockFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') return runtime;
  const std::string folder = "/tmp/sonaro-" + std::to_string(getuid());
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  // Someone else's folder or a link in its place would let another user hold our guard.
  struct stat st {};
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
      (st.st_mode & 0077) != 0)
    return {};
  return folder;
}

}  // namespace sn
