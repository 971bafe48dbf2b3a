#pragma once
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/peer_owner.h"

namespace sn {

// For tests: every peer is remote but the addresses given their owner here.
class FakePeerOwners : public PeerOwners {
 public:
  void SetLocal(const std::string& address, std::optional<uint32_t> uid);
  PeerOwner OwnerOf(int fd) const override;

 private:
  mutable std::mutex mu_;
  std::map<std::string, std::optional<uint32_t>> local_;
};

}  // namespace sn
