#pragma once
#include <string>
#include <vector>

#include "common/settings/settings_data.h"

namespace sn::server {

// What decides which consoles hear of a new call: each user's name, state and extension
// list, copied in list order (index 0 the administrator) so no lock is held while deciding.
struct CallScope {
  std::string name;
  bool active = false;
  std::string allowedLines;
};
std::vector<CallScope> CallScopesOf(const std::vector<UserData>& users);

// The first user of that name (exact comparison) sees the call when it is the
// administrator, its list is empty, or an item of its list equals, as text, an item of the
// call's extension list. A name no user has, or a deactivated user, sees nothing.
bool MaySeeCall(const std::vector<CallScope>& users, const std::string& userName,
                const std::string& callExtensions);

}  // namespace sn::server
