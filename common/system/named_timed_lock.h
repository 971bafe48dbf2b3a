#pragma once
#include <string>

#include "common/system/timed_lock.h"
#include "platform/named_mutex.h"

namespace sn {

// A machine-wide named mutex ("muaddtofile", "mutexconv") as a TimedLock.
class NamedTimedLock : public TimedLock {
 public:
  NamedTimedLock(const std::string& locksFolder, const std::string& name,
                 Clock& clock = SystemClock())
      : mutex_(NamedMutex::MachineWide(locksFolder, name, clock)) {}

  bool Lock() override { return mutex_.Lock() == NamedMutex::Result::kLocked; }
  bool TryLockFor(Duration timeout) override {
    return mutex_.TryLockFor(timeout) == NamedMutex::Result::kLocked;
  }
  void Unlock() override { mutex_.Unlock(); }

 private:
  NamedMutex mutex_;
};

}  // namespace sn
