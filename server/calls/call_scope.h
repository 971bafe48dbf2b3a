#pragma once
#include <string>
#include <unordered_set>
#include <vector>

#include "common/settings/settings_data.h"

namespace sn::server {

// The calls one console's user may see, copied from the user list for one request (under
// dataLock) and used after the lock is released.
struct CallScope {
  bool seesNothing = true;    // no such user: no call at all
  bool unrestricted = false;  // the administrator, or a user whose allowed list is empty
  std::unordered_set<std::string> allowed;  // the allowed extensions, whole items

  // A single row: its EXT taken whole.
  bool SeesExtension(const std::string& ext) const;
  // A call joined from several rows: every one of its extensions. A restricted user does not
  // see a joined call without any extension, as with a single row without one.
  bool SeesEvery(const std::vector<std::string>& exts) const;
};

// The scope of the user named `userName`: the first user of that name; index 0 (the
// administrator) and an allowed list that expands to nothing see every call.
CallScope ScopeOfUser(const std::vector<UserData>& users, const std::string& userName);

}  // namespace sn::server
