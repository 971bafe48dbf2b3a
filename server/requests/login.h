#pragma once
#include <optional>
#include <string>
#include <vector>

#include "common/protocol/login_messages.h"
#include "common/settings/settings_data.h"
#include "server/requests/dispatcher.h"
#include "server/server_state.h"

namespace sn::server {

// The index of the login user among `users`: the first user of that exact name (letter case
// counts), active, whose stored slot verifies `password`. Every user of the name is verified,
// active or not, so the time taken does not tell which of them is inactive.
std::optional<size_t> FindLoginUser(const std::vector<UserData>& users, const std::string& name,
                                    const std::string& password);

// The slot a name no user has is checked against, so that it costs what a known one does;
// made once, at start-up, so that the first unknown name costs no more than the next.
const std::string& DummySlot(SettingsStore& data);

// What a login reads and changes.
struct LoginParts {
  ServerCommon& common;
  SettingsStore& data;
  ConsoleRegistry& consoles;
  CtiLines& lines;
};

// "a": checks the user's name and password and answers with the session state (the refusal
// "0" for wrong credentials, an inactive user or an empty user list), then the console is in
// the console list. Passwords never travel back: every password field of the reply is empty.
void ServeLogin(RequestContext& request, const LoginParts& parts, const LoginRequest& login);

// Registers "a".
void AddLogin(Dispatcher& dispatcher, const LoginParts& parts);

}  // namespace sn::server
