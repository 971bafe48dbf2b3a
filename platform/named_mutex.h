#pragma once
#include <mutex>
#include <string>
#include <thread>

#include "platform/clock.h"

namespace sn {

// A lock shared by name between threads and processes: flock on a lock file. Threads of one
// process queue for a name in the process first, served in order (woken on release, no
// polling); the one that passes takes the flock on a descriptor of its own, which excludes the
// other processes. The owning thread may lock again (it counts, as a Windows mutex does); a
// holder that dies releases it.
class NamedMutex {
 public:
  enum class Result {
    kLocked,
    kTimedOut,
    kFailed,  // the lock file cannot be opened (bad name, no folder, no right)
  };

  // Machine-wide: the file NAME in `locksFolder` (SNManager/.locks under the install root),
  // the folder created when missing (mode 0770, files 0660).
  static NamedMutex MachineWide(const std::string& locksFolder, const std::string& name,
                                Clock& clock = SystemClock());
  // Per logon: $XDG_RUNTIME_DIR/NAME; fails to lock when that variable is unset.
  static NamedMutex PerLogon(const std::string& name, Clock& clock = SystemClock());

  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;
  ~NamedMutex();

  // Waits without time-out.
  Result Lock();
  // Waits until `timeout` has passed on the clock; a zero time-out tries once. Threads of this
  // process are woken when the holder releases; a holder in another process is polled for
  // every 10 ms.
  Result TryLockFor(Clock::Duration timeout);
  // Releases one level of the calling thread's hold; a thread that does not hold it is ignored.
  void Unlock();

  // The lock file; empty when the name cannot be a lock.
  const std::string& path() const { return path_; }

 private:
  NamedMutex(std::string folder, const std::string& name, bool machineWide, Clock& clock);
  Result Acquire(bool timed, Clock::Duration timeout);
  int OpenLockFile() const;

  std::string folder_;
  std::string path_;
  bool machineWide_;
  Clock& clock_;

  std::mutex mu_;  // guards the holder's state below
  std::thread::id owner_;
  int depth_ = 0;
  int fd_ = -1;
};

// Holds a NamedMutex for a scope; locked() tells whether it was taken.
class NamedMutexGuard {
 public:
  explicit NamedMutexGuard(NamedMutex& mutex) : mutex_(mutex), result_(mutex.Lock()) {}
  NamedMutexGuard(NamedMutex& mutex, Clock::Duration timeout)
      : mutex_(mutex), result_(mutex.TryLockFor(timeout)) {}
  ~NamedMutexGuard() {
    if (locked()) mutex_.Unlock();
  }
  NamedMutexGuard(const NamedMutexGuard&) = delete;
  NamedMutexGuard& operator=(const NamedMutexGuard&) = delete;

  bool locked() const { return result_ == NamedMutex::Result::kLocked; }
  NamedMutex::Result result() const { return result_; }

 private:
  NamedMutex& mutex_;
  NamedMutex::Result result_;
};

}  // namespace sn
