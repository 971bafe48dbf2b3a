/*
 * Decides whether the sender of a request may make it: the address gives a user name, the name an
 * entry in the user list, and the entry its rights. Nothing is cached here, so a changed right or
 * a deactivated user counts from the next check on.
 */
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
      // Index 0 passes in PeerUserHolding before this is asked, so here the answer is no, whatever
      // flags the user has.
      return false;  // only the first user
  }
  // A value without a case above grants nothing.
  return false;
}

// The index of the user registered at `peer` when it is active and holds `right`.
std::optional<size_t> PeerUserHolding(SettingsStore& data, ConsoleRegistry& consoles,
                                      const std::string& peer, Right right) {
  // The two lookups are separate steps; a user deleted or renamed in between is simply not found
  // below.
  const std::optional<std::string> name = consoles.list.FindUser(peer);
  if (!name) return std::nullopt;
  std::lock_guard lock(data.dataLock);
  const auto& users = data.settings.users;
  for (size_t i = 0; i < users.size(); ++i) {
    // The first entry of the name decides: if it is inactive, a later active one of the same name
    // is not considered.
    if (users[i].name != *name) continue;
    if (!users[i].active) return std::nullopt;
    if (i == 0 || Holds(users[i], right)) return i;
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::optional<size_t> ActivePeerUser(SettingsStore& data, ConsoleRegistry& consoles,
                                     const std::string& peer) {
  return PeerUserHolding(data, consoles, peer, Right::kNone);
}

PeerOwner OwnerOfPeer(const ConsoleRegistry& consoles, const TcpStream& connection) {
  // Without an owner lookup the default PeerOwner stands for an owner that was not determined.
  return consoles.peerOwners ? consoles.peerOwners->OwnerOf(connection.fd()) : PeerOwner{};
}

bool LocalIdentityHolds(ConsoleRegistry& consoles, const TcpStream& connection,
                        const std::string& peer) {
  return consoles.localLogins.Admits(peer, OwnerOfPeer(consoles, connection));
}

bool CheckPeerRight(SettingsStore& data, ConsoleRegistry& consoles, const std::string& peer,
                    Right right) {
  return PeerUserHolding(data, consoles, peer, right).has_value();
}

}  // namespace sn::server
