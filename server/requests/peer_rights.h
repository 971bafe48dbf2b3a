#pragma once
#include <optional>
#include <string>

#include "platform/peer_owner.h"
#include "platform/tcp_stream.h"
#include "server/requests/request_rules.h"
#include "server/server_state.h"

namespace sn::server {

// The user registered at `peer`, when it still exists in the user list and is active: its
// index in the list. Takes the console list's lock, then dataLock, one after the other.
std::optional<size_t> ActivePeerUser(SettingsStore& data, ConsoleRegistry& consoles,
                                     const std::string& peer);

// The owner of the connection's socket, when the peer is on this machine.
PeerOwner OwnerOfPeer(const ConsoleRegistry& consoles, const TcpStream& connection);

// A request from an address of this machine is the registered console's only when its
// socket belongs to the account that logged in from there; a remote address is enough.
bool LocalIdentityHolds(ConsoleRegistry& consoles, const TcpStream& connection,
                        const std::string& peer);

// `CheckPeerRight`: the peer's user exists, is active, and is the administrator (index 0)
// or holds `right`. Right::kNone asks only for an active registered user.
bool CheckPeerRight(SettingsStore& data, ConsoleRegistry& consoles, const std::string& peer,
                    Right right);

}  // namespace sn::server
