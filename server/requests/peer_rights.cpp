#include "server/requests/peer_rights.h"

namespace sn::server {
namespace {

bool Holds(const UserData& user, Right right) {
  switch (right) {
    case Right::kNone:
      return true;
    case Right::kSettings:
      return user.settings;
    case Right::kDeleteRecords:
      return user.deleteRecords;
    case Right::kListen:
      return user.online;
    case Right::kAdministrator:
      return false;  // only the first user
  }
  return false;
}

std::optional<size_t> FindActive(ServerState& state, const std::string& name, Right right) {
  std::lock_guard lock(state.data.dataLock);
  const auto& users = state.data.settings.users;
  for (size_t i = 0; i < users.size(); ++i) {
    if (users[i].name != name) continue;
    if (!users[i].active) return std::nullopt;
    if (i == 0 || Holds(users[i], right)) return i;
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::optional<size_t> ActivePeerUser(ServerState& state, const std::string& peer) {
  const std::optional<std::string> name = state.consoles.list.FindUser(peer);
  if (!name) return std::nullopt;
  return FindActive(state, *name, Right::kNone);
}

PeerOwner OwnerOfPeer(const ServerState& state, const TcpStream& connection) {
  return state.consoles.peerOwners ? state.consoles.peerOwners->OwnerOf(connection.fd())
                                   : PeerOwner{};
}

bool LocalIdentityHolds(ServerState& state, const TcpStream& connection, const std::string& peer) {
  return state.consoles.localLogins.Admits(peer, OwnerOfPeer(state, connection));
}

bool CheckPeerRight(ServerState& state, const std::string& peer, Right right) {
  const std::optional<std::string> name = state.consoles.list.FindUser(peer);
  if (!name) return false;
  return FindActive(state, *name, right).has_value();
}

}  // namespace sn::server
