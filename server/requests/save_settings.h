#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "common/protocol/save_settings_request.h"
#include "server/requests/dispatcher.h"
#include "server/server_state.h"

namespace sn::server {

// Checks a decoded "b" whole, with `fields` the 3189 bytes after its command field (the flag
// fields are checked as sent, before they are cut to 8 bits): numberMode 0 to 3, the flags
// and recFilter "0" or "1", sizeLimit 0 to 100, absolute folders (the store's always, the
// others when given), storage formats the system can write, and a recorder serial or none
// for the line kind. False with the reason for the first bad field.
bool ValidateSaveSettings(std::string_view fields, const SaveSettingsRequest& request,
                          std::string& why);

// The line kind of the recorder `serial` ("+" extensions, "-" trunk lines) into its slot of
// "VA" or "VB"; a VC recorder has none, and a serial in no slot changes nothing.
void WriteLineKind(const std::string& managerDir, const std::string& serial, bool extensions);

// What a settings save changes: the settings, the host's launcher options and start type, the
// line kinds in the manager's folder, and CTI mode through `switchCti`.
struct SaveSettingsParts {
  ServerCommon& common;
  SettingsStore& data;
  const std::function<void(bool ctiMode)>& switchCti;
};

// Registers "b": read and checked whole, then the launcher options, the settings and formats
// with "data" and the CTI switch, the service's start type and autorun entry, and the line
// kind, in that order. A request with one bad field changes nothing and is logged.
void AddSaveSettings(Dispatcher& dispatcher, const SaveSettingsParts& parts);

}  // namespace sn::server
