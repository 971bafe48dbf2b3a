#pragma once
#include <string>
#include <vector>

#include "common/protocol/user_requests.h"
#include "server/requests/dispatcher.h"
#include "server/server_state.h"

namespace sn::server {

// The changes of the user administration requests on a user list. Each returns false, with
// the list unchanged, when it refuses; `why` then says why (never with a password).
// "e": every user of the name gets the new password slot (already a hash).
bool ChangePassword(std::vector<UserData>& users, const std::string& name,
                    const std::string& passwordSlot, std::string& why);
// "f": appended at the end; a name already in the list is refused.
bool AddUser(std::vector<UserData>& users, const UserData& user, std::string& why);
// "g": the first user of the name leaves; the first user (the administrator) and the last
// remaining user are never removed.
bool DeleteUser(std::vector<UserData>& users, const std::string& name, std::string& why);
// "h": the first user of `oldName` takes the new name, flags, allowed lines and description,
// keeping its password and place; a rename to a name another user has is refused.
bool ChangeUser(std::vector<UserData>& users, const std::string& oldName, const UserData& changed,
                std::string& why);

// Registers "e", "f", "g" and "h": each reads all its fields, the dispatcher checks the
// administrator's right, then the list changes under dataLock and "data" is rewritten.
void AddUserAdministration(Dispatcher& dispatcher, SettingsStore& data);

}  // namespace sn::server
