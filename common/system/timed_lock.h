#pragma once
#include <chrono>
#include <mutex>

namespace sn {

// A lock the manager shares with other threads and programs ("muaddtofile", "mutexconv"). The
// named, machine-wide form sits behind this interface; tests and single-process use take the
// in-process one.
class TimedLock {
 public:
  using Duration = std::chrono::milliseconds;
  virtual ~TimedLock() = default;
  // Waits without time-out; false only when the lock cannot be had at all.
  virtual bool Lock() = 0;
  // False when the time-out ran out (or the lock cannot be had); nothing is held then.
  virtual bool TryLockFor(Duration timeout) = 0;
  virtual void Unlock() = 0;
};

class InProcessLock : public TimedLock {
 public:
  bool Lock() override {
    mutex_.lock();
    return true;
  }
  bool TryLockFor(Duration timeout) override { return mutex_.try_lock_for(timeout); }
  void Unlock() override { mutex_.unlock(); }

 private:
  std::timed_mutex mutex_;
};

// Holds a TimedLock for a scope; locked() tells whether it was taken.
class TimedLockGuard {
 public:
  explicit TimedLockGuard(TimedLock& lock) : lock_(lock), locked_(lock.Lock()) {}
  TimedLockGuard(TimedLock& lock, TimedLock::Duration timeout)
      : lock_(lock), locked_(lock.TryLockFor(timeout)) {}
  ~TimedLockGuard() {
    if (locked_) lock_.Unlock();
  }
  TimedLockGuard(const TimedLockGuard&) = delete;
  TimedLockGuard& operator=(const TimedLockGuard&) = delete;
  bool locked() const { return locked_; }

 private:
  TimedLock& lock_;
  bool locked_;
};

}  // namespace sn
