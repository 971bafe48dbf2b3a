/*
 * Keeps one account id per local address: a login writes or erases it, later requests are compared
 * with it, both under one mutex. With no id on either side, a local request is not admitted.
 */
#include "server/requests/local_logins.h"

namespace sn::server {

void LocalLogins::Record(const std::string& address, const PeerOwner& owner) {
  std::lock_guard lock(mu_);
  if (owner.local && owner.uid)
    owners_[address] = *owner.uid;
  else
    owners_.erase(address);
}

bool LocalLogins::Admits(const std::string& address, const PeerOwner& owner) const {
  if (!owner.local) return true;  // a remote address is the console's identity
  std::lock_guard lock(mu_);
  const auto found = owners_.find(address);
  return found != owners_.end() && owner.uid && *owner.uid == found->second;
}

}  // namespace sn::server
