#pragma once
#include <optional>
#include <string>

#include "common/settings/settings_data.h"
#include "server/calls/call_scope.h"
#include "server/server_state.h"

namespace sn::server {

// What a request on stored calls reads: the log and paths, the settings with the users, and
// the console list.
struct CallParts {
  ServerCommon& common;
  SettingsStore& data;
  ConsoleRegistry& consoles;
};

// What a request on stored calls needs of the shared state, copied once so that no lock is
// held while it works: the user registered at the peer's address, the calls that user may
// see, and the general settings.
struct Requester {
  std::string userName;
  CallScope scope;
  GeneralSettings settings;
};

// Looks the peer up in the console list (its own lock, for the look-up only), then copies
// the user's scope and the settings under dataLock. nullopt: the peer is not a logged-in
// console (or the console list could not be had), and it must not be answered.
std::optional<Requester> CopyRequester(SettingsStore& data, ConsoleRegistry& consoles,
                                       const std::string& peer);

}  // namespace sn::server
