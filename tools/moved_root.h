#pragma once
#include <optional>
#include <string>
#include <vector>

#include "common/settings/settings_data.h"

namespace sn::tools {

// A root copied or moved whole still names, in its settings, the folders of the root it came
// from: its manager would file its calls into the original's store and "calls" table. The
// root it came from is the one its systemd unit was written for.

// The root the unit file at `unitPath` was written for (its ExecStart names
// ROOT/SNService/SNService); nullopt without a readable unit of that form.
std::optional<std::string> RootNamedByUnit(const std::string& unitPath);

struct RepointedFolder {
  std::string setting;  // "recFolder", "dbFolder", "tariffFolder"
  std::string from;
  std::string to;
};

// Points each folder setting that is `oldRoot` or lies in it at the same place under
// `newRoot`; folders elsewhere (a store shared on purpose) stay. Both roots absolute, without
// a trailing "/".
std::vector<RepointedFolder> RepointFolders(GeneralSettings& general, const std::string& oldRoot,
                                            const std::string& newRoot);

// The same for the settings file ROOT/SNManager/data of `newRoot`, rewritten when anything
// changed. False with `error` when the file could not be read or written; no file is no error.
bool RepointSettingsFile(const std::string& newRoot, const std::string& oldRoot,
                         std::vector<RepointedFolder>& repointed, std::string& error);

}  // namespace sn::tools
