#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace sn {

// Who holds the far end of a connected TCP socket, when that end is on this machine.
struct PeerOwner {
  bool local = false;           // the peer's address is one of this machine's own
  std::optional<uint32_t> uid;  // the account owning the peer's socket, when it was found
  bool operator==(const PeerOwner&) const = default;
};

class PeerOwners {
 public:
  virtual ~PeerOwners() = default;
  // `fd`: a connected TCP socket (one a server accepted).
  virtual PeerOwner OwnerOf(int fd) const = 0;
};

// From the kernel: the peer is local when its address is a loopback address or one of the
// interfaces' own; its owner is the uid that /proc/net/tcp (or tcp6, for a socket of the
// other family) gives the socket whose local end is our peer and whose far end is us.
class ProcPeerOwners : public PeerOwners {
 public:
  explicit ProcPeerOwners(std::string procNet = "/proc/net") : procNet_(std::move(procNet)) {}
  PeerOwner OwnerOf(int fd) const override;

 private:
  std::string procNet_;
};

}  // namespace sn
