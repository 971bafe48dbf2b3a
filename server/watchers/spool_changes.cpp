#include "server/watchers/spool_changes.h"

namespace sn::server {

SpoolChanges::Id SpoolChanges::Subscribe(Callback callback) {
  std::lock_guard lock(mu_);
  const Id id = next_++;
  subscribers_.emplace(id, std::move(callback));
  return id;
}

void SpoolChanges::Unsubscribe(Id id) {
  std::lock_guard lock(mu_);
  subscribers_.erase(id);
}

void SpoolChanges::Publish(const FolderEvent& event) {
  std::lock_guard lock(mu_);
  for (auto& [id, callback] : subscribers_) callback(event);
}

}  // namespace sn::server
