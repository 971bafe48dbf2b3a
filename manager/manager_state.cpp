#include "manager/manager_state.h"

namespace sn::manager {

std::optional<ManagerSettings> SettingsCache::Snapshot() const {
  std::unique_lock lock(lock_, kLockWait);
  if (!lock.owns_lock()) return std::nullopt;
  return settings_;
}

bool SettingsCache::Replace(const ManagerSettings& settings) {
  std::unique_lock lock(lock_, kLockWait);
  if (!lock.owns_lock()) return false;
  settings_ = settings;
  everRead_ = true;
  return true;
}

bool SettingsCache::everRead() const {
  std::unique_lock lock(lock_, kLockWait);
  return lock.owns_lock() && everRead_;
}

CallLists::Guard::Guard(CallLists& lists) : lists_(lists), lock_(lists.mutex_, kLockWait) {}

bool CallLists::Append(CallEntry entry) {
  Guard guard(*this);
  if (!guard.locked()) return false;
  guard.entries().push_back(std::move(entry));
  return true;
}

bool CallLists::Clear() {
  Guard guard(*this);
  if (!guard.locked()) return false;
  guard.entries().clear();
  return true;
}

}  // namespace sn::manager
