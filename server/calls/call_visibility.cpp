#include "server/calls/call_visibility.h"

#include <algorithm>

#include "common/text/number_list.h"

namespace sn::server {

std::vector<CallScope> CallScopesOf(const std::vector<UserData>& users) {
  std::vector<CallScope> scopes;
  scopes.reserve(users.size());
  for (const UserData& u : users) scopes.push_back({u.name, u.active, u.allowedLines});
  return scopes;
}

bool MaySeeCall(const std::vector<CallScope>& users, const std::string& userName,
                const std::string& callExtensions) {
  const auto it = std::find_if(users.begin(), users.end(),
                               [&](const CallScope& u) { return u.name == userName; });
  if (it == users.end() || !it->active) return false;
  if (it == users.begin()) return true;
  const std::vector<std::string> allowed = ParseNumberList(it->allowedLines);
  if (allowed.empty()) return true;
  const std::vector<std::string> call = ParseNumberList(callExtensions);
  return std::any_of(call.begin(), call.end(), [&](const std::string& item) {
    return std::find(allowed.begin(), allowed.end(), item) != allowed.end();
  });
}

}  // namespace sn::server
