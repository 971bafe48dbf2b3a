#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "platform/peer_owner.h"

namespace sn::server {

// On this machine an address is no identity: every local account can connect from
// 127.0.0.1. So a login from a local address records the account that owns its socket, and
// later requests from that address count as that console's only from the same account.
// A console restored from "ondata" has no account recorded and logs in again when local.
class LocalLogins {
 public:
  // An accepted login from `address`; a remote one, or one whose owner was not found,
  // leaves no account for the address.
  void Record(const std::string& address, const PeerOwner& owner);
  // Whether a request from `address` with this socket owner may be taken as the console's.
  bool Admits(const std::string& address, const PeerOwner& owner) const;

 private:
  mutable std::mutex mu_;
  std::map<std::string, uint32_t> owners_;
};

}  // namespace sn::server
