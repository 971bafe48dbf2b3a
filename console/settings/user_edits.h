#pragma once
#include <optional>
#include <string>
#include <variant>

#include "common/protocol/user_requests.h"
#include "console/session/session.h"

namespace sn::console {

// The users page's decisions over the session's user list (index 0 the administrator):
// what the user dialog and the password dialog check, which request they send, and how the
// session follows once it went.

// What the user dialog holds when OK is pressed.
struct UserDialogInput {
  bool addMode = false;
  int selected = -1;  // change mode: the index in `users`
  std::string name;   // as typed; trimmed here
  std::string password;
  bool active = false, online = false, settings = false, deleteRecords = false;
  std::string allowedLines;
  std::string description;
};

// Text 146 (name taken by another user), text 147 (no name), or the request to send.
using UserDialogOutcome = std::variant<int, AddUserRequest, ChangeUserRequest>;
UserDialogOutcome CheckUserDialog(const Session& s, const UserDialogInput& in);

// After the request went: the list takes the new or changed user (no password is kept).
// Renaming the logged-in user changes the session's login name too.
void ApplyUserDialog(Session& s, const UserDialogInput& in);

// Text 142 (old password wrong), text 143 (new password unconfirmed), 0 for "no such user",
// or the request to send.
using PasswordOutcome = std::variant<int, ChangePasswordRequest>;
PasswordOutcome CheckPasswordChange(const Session& s, const std::string& userName,
                                    const std::string& oldTyped, const std::string& newTyped,
                                    const std::string& confirmTyped);
// After "e" went: the logged-in user's own new password becomes the session's.
void ApplyPasswordChange(Session& s, const ChangePasswordRequest& sent);

// Removes the first user of that name; the administrator (index 0) is never removed.
bool RemoveUser(Session& s, const std::string& name);

}  // namespace sn::console
