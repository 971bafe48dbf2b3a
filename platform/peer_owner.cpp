#include "platform/peer_owner.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace sn {
namespace {

// An address in the form the kernel's tables print it: each 32-bit word of the address as
// it lies in memory, in hexadecimal, then the port.
std::string TableForm(const uint8_t* bytes, size_t size, uint16_t port) {
  std::string out;
  char word[9];
  for (size_t i = 0; i < size; i += 4) {
    uint32_t w = 0;
    std::memcpy(&w, bytes + i, 4);
    std::snprintf(word, sizeof word, "%08X", w);
    out += word;
  }
  char p[6];
  std::snprintf(p, sizeof p, ":%04X", port);
  return out + p;
}

// The 16 bytes of an IPv4 address as the other family writes it (::ffff:a.b.c.d).
std::array<uint8_t, 16> Mapped(const in_addr& a) {
  std::array<uint8_t, 16> out{};
  out[10] = out[11] = 0xff;
  std::memcpy(out.data() + 12, &a, 4);
  return out;
}

struct Ends {
  std::string peer;  // the peer socket's local end
  std::string self;  // its far end: our socket
};

bool IsOwnAddress(const sockaddr_storage& peer) {
  if (peer.ss_family == AF_INET) {
    const auto& a = reinterpret_cast<const sockaddr_in&>(peer).sin_addr;
    if ((ntohl(a.s_addr) >> 24) == 127) return true;
  } else if (peer.ss_family == AF_INET6) {
    const auto& a = reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr;
    if (IN6_IS_ADDR_LOOPBACK(&a)) return true;
    if (IN6_IS_ADDR_V4MAPPED(&a) && a.s6_addr[12] == 127) return true;
  }
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return false;
  bool own = false;
  for (const ifaddrs* i = list; i && !own; i = i->ifa_next) {
    if (!i->ifa_addr || i->ifa_addr->sa_family != peer.ss_family) continue;
    if (peer.ss_family == AF_INET)
      own = reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr ==
            reinterpret_cast<const sockaddr_in&>(peer).sin_addr.s_addr;
    else
      own = std::memcmp(&reinterpret_cast<const sockaddr_in6*>(i->ifa_addr)->sin6_addr,
                        &reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr, 16) == 0;
  }
  ::freeifaddrs(list);
  return own;
}

// The two ends in the forms of one table: "tcp" for IPv4 ends, "tcp6" for IPv6 ones and
// for IPv4 ends that a socket of the other family holds.
std::optional<Ends> EndsIn(const sockaddr_storage& peer, const sockaddr_storage& self,
                           bool sixTable) {
  auto form = [&](const sockaddr_storage& s) -> std::optional<std::string> {
    if (s.ss_family == AF_INET) {
      const auto& in = reinterpret_cast<const sockaddr_in&>(s);
      const uint16_t port = ntohs(in.sin_port);
      if (!sixTable) return TableForm(reinterpret_cast<const uint8_t*>(&in.sin_addr), 4, port);
      const std::array<uint8_t, 16> mapped = Mapped(in.sin_addr);
      return TableForm(mapped.data(), 16, port);
    }
    if (s.ss_family == AF_INET6 && sixTable) {
      const auto& in6 = reinterpret_cast<const sockaddr_in6&>(s);
      return TableForm(in6.sin6_addr.s6_addr, 16, ntohs(in6.sin6_port));
    }
    return std::nullopt;
  };
  const auto p = form(peer);
  const auto s = form(self);
  if (!p || !s) return std::nullopt;
  return Ends{*p, *s};
}

// The uid column of the row whose local end is `ends.peer` and far end `ends.self`.
std::optional<uint32_t> FindOwner(const std::string& table, const Ends& ends) {
  std::ifstream in(table);
  std::string line;
  std::getline(in, line);  // the heading
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits;
    uint32_t uid = 0;
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid))
      continue;
    if (local == ends.peer && remote == ends.self) return uid;
  }
  return std::nullopt;
}

}  // namespace

PeerOwner ProcPeerOwners::OwnerOf(int fd) const {
  sockaddr_storage peer{}, self{};
  socklen_t peerSize = sizeof peer, selfSize = sizeof self;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&self), &selfSize) != 0)
    return {};
  PeerOwner owner;
  owner.local = IsOwnAddress(peer);
  if (!owner.local) return owner;
  for (const bool six : {false, true}) {
    const std::optional<Ends> ends = EndsIn(peer, self, six);
    if (!ends) continue;
    owner.uid = FindOwner(procNet_ + (six ? "/tcp6" : "/tcp"), *ends);
    if (owner.uid) break;
  }
  return owner;
}

}  // namespace sn
