#include "server/calls/requester.h"

#include <mutex>

namespace sn::server {

std::optional<Requester> CopyRequester(SettingsStore& data, ConsoleRegistry& consoles,
                                       const std::string& peer) {
  std::optional<std::string> user = consoles.list.FindUser(peer);
  if (!user) return std::nullopt;
  Requester requester;
  requester.userName = std::move(*user);
  std::lock_guard lock(data.dataLock);
  requester.scope = ScopeOfUser(data.settings.users, requester.userName);
  requester.settings = data.settings.general;
  return requester;
}

}  // namespace sn::server
