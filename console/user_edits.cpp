#include "console/user_edits.h"

namespace sn::console {
namespace {

std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

UserData UserOf(const UserDialogInput& in) {
  UserData u;
  u.name = Trim(in.name);
  u.active = in.active;
  u.online = in.online;
  u.settings = in.settings;
  u.deleteRecords = in.deleteRecords;
  u.allowedLines = Trim(in.allowedLines);
  u.description = Trim(in.description);
  return u;
}

}  // namespace

UserDialogOutcome CheckUserDialog(const Session& s, const UserDialogInput& in) {
  const std::string name = Trim(in.name);
  for (size_t i = 0; i < s.users.size(); ++i)
    if (s.users[i].name == name && (in.addMode || static_cast<int>(i) != in.selected)) return 146;
  if (name.empty()) return 147;
  UserData user = UserOf(in);
  if (in.addMode) {
    user.password = Trim(in.password);
    return AddUserRequest{user};
  }
  if (in.selected < 0 || in.selected >= static_cast<int>(s.users.size())) return 147;
  return ChangeUserRequest{s.users[in.selected].name, user};
}

void ApplyUserDialog(Session& s, const UserDialogInput& in) {
  const UserData user = UserOf(in);  // without the password: the console keeps none
  if (in.addMode) {
    s.users.push_back(user);
    return;
  }
  if (in.selected < 0 || in.selected >= static_cast<int>(s.users.size())) return;
  UserData& old = s.users[in.selected];
  if (old.name == s.loginName) s.loginName = user.name;
  old = user;
}

PasswordOutcome CheckPasswordChange(const Session& s, const std::string& userName,
                                    const std::string& oldTyped, const std::string& newTyped,
                                    const std::string& confirmTyped) {
  const UserData* user = nullptr;
  for (const UserData& u : s.users)
    if (u.name == userName) {
      user = &u;
      break;
    }
  if (user == nullptr) return 0;
  if (Trim(oldTyped) != s.loginPassword) return 142;
  if (Trim(newTyped) != Trim(confirmTyped)) return 143;
  return ChangePasswordRequest{user->name, Trim(newTyped)};
}

void ApplyPasswordChange(Session& s, const ChangePasswordRequest& sent) {
  if (sent.name != s.loginName) return;
  s.WipePassword();
  s.loginPassword = sent.newPassword;
}

bool RemoveUser(Session& s, const std::string& name) {
  for (size_t i = 1; i < s.users.size(); ++i)
    if (s.users[i].name == name) {
      s.users.erase(s.users.begin() + static_cast<long>(i));
      return true;
    }
  return false;
}

}  // namespace sn::console
