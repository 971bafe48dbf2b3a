#include "server/calls/requester.h"

#include <mutex>

namespace sn::server {

std::optional<Requester> CopyRequester(ServerState& state, const std::string& peer) {
  std::optional<std::string> user = state.consoles.FindUser(peer);
  if (!user) return std::nullopt;
  Requester requester;
  requester.userName = std::move(*user);
  std::lock_guard lock(state.dataLock);
  requester.scope = ScopeOfUser(state.settings.users, requester.userName);
  requester.settings = state.settings.general;
  return requester;
}

}  // namespace sn::server
