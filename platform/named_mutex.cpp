#include "platform/named_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace sn {
namespace {

constexpr Clock::Duration kPollInterval{10};

// A name is one plain file name: it must not reach outside the locks folder.
bool IsPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace

NamedMutex NamedMutex::MachineWide(const std::string& locksFolder, const std::string& name,
                                   Clock& clock) {
  return NamedMutex(locksFolder, name, true, clock);
}

NamedMutex NamedMutex::PerLogon(const std::string& name, Clock& clock) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string folder = runtime != nullptr && runtime[0] == '/' ? runtime : "";
  return NamedMutex(folder, name, false, clock);
}

NamedMutex::NamedMutex(std::string folder, const std::string& name, bool machineWide, Clock& clock)
    : folder_(std::move(folder)), machineWide_(machineWide), clock_(clock) {
  if (!folder_.empty() && IsPlainName(name)) path_ = folder_ + "/" + name;
}

NamedMutex::~NamedMutex() {
  if (fd_ >= 0) close(fd_);
}

int NamedMutex::OpenLockFile() const {
  if (path_.empty()) return -1;
  const mode_t mode = machineWide_ ? 0660 : 0600;
  for (int attempt = 0; attempt < 2; ++attempt) {
    // The creator sets the mode itself, past its umask, so other users of the group can lock.
    int fd = open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd >= 0) {
      fchmod(fd, mode);
      return fd;
    }
    if (errno == EEXIST) {
      fd = open(path_.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
      // flock works on a descriptor opened for reading only.
      if (fd < 0 && errno == EACCES) fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
      if (fd >= 0 || errno != ENOENT) return fd;
      continue;  // deleted between the two opens
    }
    if (errno != ENOENT || !machineWide_ || attempt > 0) return -1;
    if (mkdir(folder_.c_str(), 0770) == 0) {
      chmod(folder_.c_str(), 0770);
    } else if (errno != EEXIST) {
      return -1;
    }
  }
  return -1;
}

NamedMutex::Result NamedMutex::Acquire(bool timed, Clock::Duration timeout) {
  {
    std::lock_guard lock(mu_);
    if (depth_ > 0 && owner_ == std::this_thread::get_id()) {
      ++depth_;
      return Result::kLocked;
    }
  }
  const int fd = OpenLockFile();
  if (fd < 0) return Result::kFailed;
  const auto deadline = clock_.Monotonic() + timeout;
  for (;;) {
    if (flock(fd, timed ? LOCK_EX | LOCK_NB : LOCK_EX) == 0) break;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      close(fd);
      return Result::kFailed;
    }
    if (clock_.Monotonic() >= deadline) {
      close(fd);
      return Result::kTimedOut;
    }
    clock_.SleepFor(kPollInterval);
  }
  std::lock_guard lock(mu_);
  owner_ = std::this_thread::get_id();
  depth_ = 1;
  fd_ = fd;
  return Result::kLocked;
}

NamedMutex::Result NamedMutex::Lock() {
  return Acquire(false, Clock::Duration::zero());
}

NamedMutex::Result NamedMutex::TryLockFor(Clock::Duration timeout) {
  return Acquire(true, timeout);
}

void NamedMutex::Unlock() {
  std::lock_guard lock(mu_);
  if (depth_ == 0 || owner_ != std::this_thread::get_id()) return;
  if (--depth_ > 0) return;
  close(fd_);  // closing the only descriptor of this open file releases the flock
  fd_ = -1;
  owner_ = std::thread::id();
}

}  // namespace sn
