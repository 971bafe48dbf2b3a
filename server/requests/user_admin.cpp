#include "server/requests/user_admin.h"

#include <algorithm>
#include <functional>

#include "common/protocol/message_codec.h"
#include "common/settings/password_hash.h"
#include "server/requests/request_failure.h"

namespace sn::server {
namespace {

std::vector<UserData>::iterator FirstNamed(std::vector<UserData>& users, const std::string& name) {
  return std::find_if(users.begin(), users.end(),
                      [&](const UserData& u) { return u.name == name; });
}

// Changes the list under dataLock and rewrites "data" from it, also when the change was
// refused, as the file is rewritten after every administration request.
void ChangeUsers(SettingsStore& data, const char* what,
                 const std::function<bool(std::vector<UserData>&, std::string&)>& change) {
  std::lock_guard lock(data.dataLock);
  std::string why;
  const bool changed = change(data.settings.users, why);
  data.settingsFile.Save(data.settings);  // a failure is logged there; memory keeps the change
  if (!changed) throw RequestFailure(std::string(what) + ": " + why);
}

// Reads message M and hands it to `act` once the right has been checked.
template <class M>
void AddReader(Dispatcher& dispatcher, SettingsStore& data, void (*act)(SettingsStore&, const M&)) {
  dispatcher.Add(M::kLetter, [&data, act](RequestContext& request) -> RequestAction {
    Decoded<M> message = Receive<M>(request.connection);
    ThrowUnlessRead(message);
    return [&data, act, m = std::move(message.value())](RequestContext&) { act(data, m); };
  });
}

void ServeChangePassword(SettingsStore& data, const ChangePasswordRequest& m) {
  // Hashed before dataLock is taken: the hash is slow on purpose.
  const std::string slot = HashPassword(m.newPassword, data.passwordLimits);
  ChangeUsers(data, "Смена пароля", [&](std::vector<UserData>& users, std::string& why) {
    return ChangePassword(users, m.name, slot, why);
  });
}

void ServeAddUser(SettingsStore& data, const AddUserRequest& m) {
  UserData user = m.user;
  user.password = HashPassword(m.user.password, data.passwordLimits);
  ChangeUsers(data, "Добавление пользователя", [&](std::vector<UserData>& users, std::string& why) {
    return AddUser(users, user, why);
  });
}

void ServeDeleteUser(SettingsStore& data, const DeleteUserRequest& m) {
  ChangeUsers(data, "Удаление пользователя", [&](std::vector<UserData>& users, std::string& why) {
    return DeleteUser(users, m.name, why);
  });
}

void ServeChangeUser(SettingsStore& data, const ChangeUserRequest& m) {
  ChangeUsers(data, "Изменение пользователя", [&](std::vector<UserData>& users, std::string& why) {
    return ChangeUser(users, m.oldName, m.user, why);
  });
}

}  // namespace

bool ChangePassword(std::vector<UserData>& users, const std::string& name,
                    const std::string& passwordSlot, std::string& why) {
  bool any = false;
  for (UserData& u : users) {
    if (u.name != name) continue;
    u.password = passwordSlot;
    any = true;
  }
  if (!any) why = "нет пользователя \"" + name + "\"";
  return any;
}

bool AddUser(std::vector<UserData>& users, const UserData& user, std::string& why) {
  if (FirstNamed(users, user.name) != users.end()) {
    why = "пользователь \"" + user.name + "\" уже есть";
    return false;
  }
  users.push_back(user);
  return true;
}

bool DeleteUser(std::vector<UserData>& users, const std::string& name, std::string& why) {
  const auto it = FirstNamed(users, name);
  if (it == users.end()) {
    why = "нет пользователя \"" + name + "\"";
    return false;
  }
  if (users.size() == 1) {
    why = "последний пользователь не удаляется";
    return false;
  }
  if (it == users.begin()) {
    why = "администратор \"" + name + "\" не удаляется";
    return false;
  }
  users.erase(it);
  return true;
}

bool ChangeUser(std::vector<UserData>& users, const std::string& oldName, const UserData& changed,
                std::string& why) {
  const auto it = FirstNamed(users, oldName);
  if (it == users.end()) {
    why = "нет пользователя \"" + oldName + "\"";
    return false;
  }
  const bool taken = changed.name != oldName &&
                     std::any_of(users.begin(), users.end(),
                                 [&](const UserData& u) { return u.name == changed.name; });
  if (taken) {
    why = "имя \"" + changed.name + "\" уже занято";
    return false;
  }
  const std::string password = it->password;
  *it = changed;
  it->password = password;
  return true;
}

void AddUserAdministration(Dispatcher& dispatcher, SettingsStore& data) {
  AddReader<ChangePasswordRequest>(dispatcher, data, ServeChangePassword);
  AddReader<AddUserRequest>(dispatcher, data, ServeAddUser);
  AddReader<DeleteUserRequest>(dispatcher, data, ServeDeleteUser);
  AddReader<ChangeUserRequest>(dispatcher, data, ServeChangeUser);
}

}  // namespace sn::server
