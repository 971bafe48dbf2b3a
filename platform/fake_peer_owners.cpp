#include "platform/fake_peer_owners.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace sn {

void FakePeerOwners::SetLocal(const std::string& address, std::optional<uint32_t> uid) {
  std::lock_guard lock(mu_);
  local_[address] = uid;
}

PeerOwner FakePeerOwners::OwnerOf(int fd) const {
  sockaddr_in peer{};
  socklen_t size = sizeof peer;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0 ||
      peer.sin_family != AF_INET)
    return {};
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
  std::lock_guard lock(mu_);
  const auto found = local_.find(text);
  if (found == local_.end()) return {};
  return {true, found->second};
}

}  // namespace sn
