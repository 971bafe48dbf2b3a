#pragma once
#include <optional>
#include <string>

#include "server/request_rules.h"
#include "server/server_state.h"

namespace sn::server {

// The user registered at `peer`, when it still exists in the user list and is active: its
// index in the list. Takes the console list's lock, then dataLock, one after the other.
std::optional<size_t> ActivePeerUser(ServerState& state, const std::string& peer);

// `CheckPeerRight`: the peer's user exists, is active, and is the administrator (index 0)
// or holds `right`. Right::kNone asks only for an active registered user.
bool CheckPeerRight(ServerState& state, const std::string& peer, Right right);

}  // namespace sn::server
