#pragma once
#include <string>
#include <vector>

namespace sn::console {

// The IPv4 addresses a host name or numeric address stands for; empty when it resolves to
// none.
std::vector<std::string> Ipv4AddressesOf(const std::string& host);

// Whether a push from `peer` may come from the data server at `serverHost`: one of its
// addresses, or any loopback address when the server runs on this machine.
bool IsServerPeer(const std::string& peer, const std::vector<std::string>& serverAddresses,
                  bool serverIsLocal);

}  // namespace sn::console
