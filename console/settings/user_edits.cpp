#include "console/settings/user_edits.h"
#include "common/text/trimmed.h"

namespace sn::console {
namespace {

UserData UserOf(const UserDialogInput& in) {
  UserData u;
  u.name = Trimmed(in.name, " \t");
  u.active = in.active;
  u.online = in.online;
  u.settings = in.settings;
  u.deleteRecords = in.deleteRecords;
  u.allowedLines = Trimmed(in.allowedLines, " \t");
  u.description = Trimmed(in.description, " \t");
  return u;
}

}  // namespace

UserDialogOutcome CheckUserDialog(const Session& s, const UserDialogInput& in) {
  const std::string name = Trimmed(in.name, " \t");
  for (size_t i = 0; i < s.users.size(); ++i)
    if (s.users[i].name == name && (in.addMode || static_cast<int>(i) != in.selected)) return 146;
  if (name.empty()) return 147;
  UserData user = UserOf(in);
  if (in.addMode) {
    user.password = Trimmed(in.password, " \t");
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
  if (Trimmed(oldTyped, " \t") != s.loginPassword) return 142;
  if (Trimmed(newTyped, " \t") != Trimmed(confirmTyped, " \t")) return 143;
  return ChangePasswordRequest{user->name, Trimmed(newTyped, " \t")};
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
