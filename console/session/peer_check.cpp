#include "console/session/peer_check.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <algorithm>

namespace sn::console {

std::vector<std::string> Ipv4AddressesOf(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  std::vector<std::string> out;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return out;
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    char text[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
    if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr &&
        std::find(out.begin(), out.end(), text) == out.end())
      out.emplace_back(text);
  }
  freeaddrinfo(found);
  return out;
}

bool IsServerPeer(const std::string& peer, const std::vector<std::string>& serverAddresses,
                  bool serverIsLocal) {
  if (serverIsLocal && peer.starts_with("127.")) return true;
  return std::find(serverAddresses.begin(), serverAddresses.end(), peer) != serverAddresses.end();
}

}  // namespace sn::console
