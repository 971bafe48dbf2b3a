/*
 * Finds which root a systemd unit was written for and points folder settings from that root to a
 * new one. RootNamedByUnit reads the old root; RepointSettingsFile loads the settings, lets
 * RepointFolders change them in memory and writes them back only if a folder changed.
 */
#include "tools/moved_root.h"

#include <fstream>
#include <string_view>

#include "common/settings/settings_file.h"

namespace sn::tools {
namespace {

constexpr std::string_view kExecStart = "ExecStart=\"";
constexpr std::string_view kServiceProgram = "/SNService/SNService\"";

}  // namespace

std::optional<std::string> RootNamedByUnit(const std::string& unitPath) {
  std::ifstream in(unitPath);
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with(kExecStart) || !line.ends_with(kServiceProgram)) continue;
    const std::string quoted =
        line.substr(kExecStart.size(), line.size() - kExecStart.size() - kServiceProgram.size());
    // The unit writes "%" as "%%".
    std::string root;
    for (size_t i = 0; i < quoted.size(); ++i) {
      root += quoted[i];
      // Skips the second of a pair: "/a%%b" gives "/a%b".
      if (quoted[i] == '%' && i + 1 < quoted.size() && quoted[i + 1] == '%') ++i;
    }
    // Only an absolute path counts as a root; the first matching line decides, even when its path
    // is refused.
    if (root.empty() || root[0] != '/') return std::nullopt;
    return root;
  }
  return std::nullopt;
}

std::vector<RepointedFolder> RepointFolders(GeneralSettings& general, const std::string& oldRoot,
                                            const std::string& newRoot) {
  std::vector<RepointedFolder> repointed;
  // A root at "/" would hold every folder.
  if (oldRoot == newRoot || oldRoot.size() < 2 || newRoot.empty()) return repointed;
  const struct {
    const char* name;
    std::string* folder;
  } folders[] = {{"recFolder", &general.recFolder},
                 {"dbFolder", &general.dbFolder},
                 {"tariffFolder", &general.tariffFolder}};
  for (const auto& f : folders) {
    std::string& folder = *f.folder;
    // The added "/" keeps a sibling out: with the old root /opt/sn, /opt/sn2/x stays as it is.
    if (folder != oldRoot && !folder.starts_with(oldRoot + "/")) continue;
    // From /opt/sn to /srv/sn, /opt/sn/SNManager becomes /srv/sn/SNManager; the old root itself
    // leaves an empty rest and becomes the new root.
    std::string moved = newRoot + folder.substr(oldRoot.size());
    repointed.push_back({f.name, folder, moved});
    folder = std::move(moved);
  }
  return repointed;
}

bool RepointSettingsFile(const std::string& newRoot, const std::string& oldRoot,
                         std::vector<RepointedFolder>& repointed, std::string& error) {
  const std::string path = newRoot + "/SNManager/" + kSettingsFileName;
  SettingsData settings;
  switch (ReadSettingsFile(path, settings, error)) {
    case SettingsResult::kOk:
      break;
    case SettingsResult::kMissing:
      // A root without a settings file has nothing to repoint, so this counts as success.
      error.clear();
      return true;
    default:
      return false;
  }
  repointed = RepointFolders(settings.general, oldRoot, newRoot);
  return repointed.empty() || RewriteSettingsFile(path, settings, error);
}

}  // namespace sn::tools
