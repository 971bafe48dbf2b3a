#include "server/calls/requester.h"

#include <mutex>

namespace sn::server {

std::optional<Requester> CopyRequester(ServerState& state, const std::string& peer) {
  std::optional<std::string> user = state.consoles.list.FindUser(peer);
  if (!user) return std::nullopt;
  Requester requester;
  requester.userName = std::move(*user);
  std::lock_guard lock(state.data.dataLock);
  requester.scope = ScopeOfUser(state.data.settings.users, requester.userName);
  requester.settings = state.data.settings.general;
  return requester;
}

}  // namespace sn::server
