#pragma once
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/system/log_file.h"
#include "server/pushes/console_list_file.h"

namespace sn::server {

// The consoles that are logged in, one entry per address in the order of first registration,
// mirrored in "ondata": the file is rewritten atomically on every change and exists exactly
// while the list is not empty. `ConsoleListLock` is waited for at most 5000 ms; a wait that
// runs out changes nothing, is logged, and the call reports failure (or "not found").
class ConsoleList {
 public:
  static constexpr std::chrono::milliseconds kLockWait{5000};

  // `log` may be null.
  ConsoleList(std::string ondataPath, const TextLog* log);

  // Start-up: the entries restored from "ondata"; the file is rewritten from them (deleted
  // when there are none), so it follows the list from the start.
  void Restore(std::vector<ConsoleEntry> entries);

  // Adds the address, or gives its entry the new user name. False when the lock was not had.
  bool Register(const std::string& address, const std::string& userName);
  // `FindConsoleUser`: the user registered at that address.
  std::optional<std::string> FindUser(const std::string& address);
  // Removes the address's entry (when there is one) and rewrites or deletes "ondata".
  bool Remove(const std::string& address);
  // A copy for the push delivery, which writes to sockets only after the lock is released.
  std::optional<std::vector<ConsoleEntry>> Snapshot();

  const std::string& path() const { return path_; }

 private:
  // Runs `f` under the lock; false when the wait ran out.
  bool Locked(const char* what, const std::function<void()>& f);
  void SaveLocked();

  const std::string path_;
  const TextLog* log_;
  std::timed_mutex lock_;  // `ConsoleListLock`
  std::vector<ConsoleEntry> entries_;
};

}  // namespace sn::server
