#pragma once
#include <optional>
#include <string>

#include "common/system/log_file.h"
#include "manager/manager_state.h"

namespace sn::manager {

// The install root (a folder with its own SNManager/data) that `folder` lies in, when that is
// not `ownRoot`; nullopt for a folder of this root or of no root. A root copied whole keeps
// the old root's folders in its settings, and two managers filing into one store lose calls.
std::optional<std::string> OtherInstallRootOf(const std::string& folder,
                                              const std::string& ownRoot);

// Logs, at start, each of the store and database folders that lies in another install root.
void TellFoldersInOtherRoots(const std::string& managerDir, const ManagerSettings& settings,
                             const TextLog& log);

}  // namespace sn::manager
