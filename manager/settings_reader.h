#pragma once
#include <string>

#include "common/settings/settings_data.h"
#include "manager/settings_thread.h"

namespace sn::manager {

// What the manager keeps of the settings file's contents: the general settings, the two
// storage formats as their 18 + X bytes (empty when absent), hiddenNumbers expanded.
ManagerSettings ManagerSettingsOf(const SettingsData& data);

// Reads "data" whole with the system's settings-file reader; a file that is missing, cannot
// be opened or ends early gives no settings.
SettingsRead ReadManagerSettings(const std::string& path);

}  // namespace sn::manager
