#pragma once
#include <string>

namespace sn {

// Keeps a second copy of a program from running: a non-blocking flock on a lock file, held
// until this object ends (or the process dies).
class SingleInstance {
 public:
  enum class Result {
    kAcquired,
    kAlreadyRunning,  // another process (or another holder in this one) has it
    kFailed,          // the lock file cannot be opened
  };

  SingleInstance() = default;
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Takes `lockFile`, created (mode 0660) when missing; does not wait.
  Result Acquire(const std::string& lockFile);
  // Takes the per-logon guard `name` ("mutexsnconsole", "mutexsnlaun") in PerLogonLockFolder().
  Result AcquirePerLogon(const std::string& name);
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Where per-logon guards live: $XDG_RUNTIME_DIR, or when that is unset a private folder
// /tmp/sonaro-UID (mode 0700, owned by this user; anything else there is refused). Empty when
// neither can be used.
std::string PerLogonLockFolder();

}  // namespace sn
