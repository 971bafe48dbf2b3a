#include "server/calls/call_scope.h"

#include "common/text/number_list.h"

namespace sn::server {

bool CallScope::SeesExtension(const std::string& ext) const {
  if (seesNothing) return false;
  return unrestricted || allowed.contains(ext);
}

bool CallScope::SeesEvery(const std::vector<std::string>& exts) const {
  if (seesNothing) return false;
  if (unrestricted) return true;
  if (exts.empty()) return false;
  for (const std::string& ext : exts)
    if (!allowed.contains(ext)) return false;
  return true;
}

CallScope ScopeOfUser(const std::vector<UserData>& users, const std::string& userName) {
  CallScope scope;
  for (size_t i = 0; i < users.size(); ++i) {
    if (users[i].name != userName) continue;
    scope.seesNothing = false;
    for (std::string& ext : ParseNumberList(users[i].allowedLines))
      scope.allowed.insert(std::move(ext));
    scope.unrestricted = i == 0 || scope.allowed.empty();
    if (scope.unrestricted) scope.allowed.clear();
    break;
  }
  return scope;
}

}  // namespace sn::server
