#include "platform/named_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>

namespace sn {
namespace {

constexpr Clock::Duration kPollInterval{10};

// Threads of this process wait for a name here, each on a condition variable of its own, so
// that they are woken when it is released instead of polling the lock file; only the thread
// that passes the gate takes the flock, which excludes the other processes. Waiters pass in
// the order they came and only the next one is woken: a thread that releases and at once locks
// again queues behind those already waiting, so a long run of short holds (the store scan)
// cannot starve another thread.
struct Gate {
  struct Waiter {
    std::condition_variable cv;
  };

  std::mutex mu;
  bool busy = false;
  std::deque<Waiter*> waiting;  // in arrival order; the front passes next

  bool MayPass(const Waiter* w) const { return !busy && waiting.front() == w; }
  // Wakes only the waiter that may pass now, if there is one. Called with `mu` held.
  void WakeFront() {
    if (!busy && !waiting.empty()) waiting.front()->cv.notify_one();
  }
};

Gate& GateOf(const std::string& path) {
  static std::mutex registryMu;
  // A few fixed names per process; never freed, so that no exit order can matter.
  static auto* gates = new std::map<std::string, std::unique_ptr<Gate>>;
  std::lock_guard lock(registryMu);
  auto& gate = (*gates)[path];
  if (!gate) gate = std::make_unique<Gate>();
  return *gate;
}

void Leave(Gate& gate) {
  std::lock_guard lock(gate.mu);
  gate.busy = false;
  gate.WakeFront();
}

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
  if (fd_ < 0) return;
  close(fd_);
  Leave(GateOf(path_));
}

int NamedMutex::OpenLockFile() const {
  if (path_.empty()) return -1;
  const mode_t mode = machineWide_ ? 0660 : 0600;
  bool folderMade = false;
  for (int attempt = 0; attempt < 3; ++attempt) {
    // The file is there but for the first lock of a name: it is opened first.
    int fd = open(path_.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    // flock works on a descriptor opened for reading only.
    if (fd < 0 && errno == EACCES) fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0 || errno != ENOENT) return fd;
    // The creator sets the mode itself, past its umask, so other users of the group can lock.
    fd = open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd >= 0) {
      fchmod(fd, mode);
      return fd;
    }
    if (errno == EEXIST) continue;  // made by another between the two opens
    if (errno != ENOENT || !machineWide_ || folderMade) return -1;
    if (mkdir(folder_.c_str(), 0770) == 0) {
      chmod(folder_.c_str(), 0770);
    } else if (errno != EEXIST) {
      return -1;
    }
    folderMade = true;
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
  Gate& gate = GateOf(path_);
  {
    std::unique_lock lock(gate.mu);
    Gate::Waiter me;
    gate.waiting.push_back(&me);
    while (!gate.MayPass(&me)) {
      if (!timed) {
        me.cv.wait(lock);
      } else if (clock_.Monotonic() >= deadline) {
        gate.waiting.erase(std::find(gate.waiting.begin(), gate.waiting.end(), &me));
        gate.WakeFront();  // the next in line may be free to pass now
        lock.unlock();
        close(fd);
        return Result::kTimedOut;
      } else if (&clock_ == &SystemClock()) {
        me.cv.wait_until(lock, deadline);
      } else {
        // An injected clock's time passes only on its own sleeps.
        lock.unlock();
        clock_.SleepFor(kPollInterval);
        lock.lock();
      }
    }
    gate.waiting.pop_front();
    gate.busy = true;
  }
  // Another process may hold the name: a plain wait blocks in flock, a timed one retries until
  // its time-out.
  for (;;) {
    if (flock(fd, timed ? LOCK_EX | LOCK_NB : LOCK_EX) == 0) break;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK || clock_.Monotonic() >= deadline) {
      const bool wouldBlock = errno == EWOULDBLOCK;
      close(fd);
      Leave(gate);
      return wouldBlock ? Result::kTimedOut : Result::kFailed;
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
  Leave(GateOf(path_));
}

}  // namespace sn
