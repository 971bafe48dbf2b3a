#include "manager/other_install_root.h"

#include <sys/stat.h>

#include <filesystem>

namespace sn::manager {
namespace {

namespace fs = std::filesystem;

bool HasSettingsFile(const fs::path& root) {
  struct stat st {};
  return ::stat((root / "SNManager" / "data").c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The path without "." or ".." parts and without a trailing "/": "/a/b/" is "/a/b".
fs::path Plain(const std::string& path) {
  const fs::path p = fs::path(path).lexically_normal();
  return p.has_filename() ? p : p.parent_path();
}

}  // namespace

std::optional<std::string> OtherInstallRootOf(const std::string& folder,
                                              const std::string& ownRoot) {
  if (folder.empty() || folder[0] != '/') return std::nullopt;
  const fs::path own = Plain(ownRoot);
  fs::path at = Plain(folder);
  for (;;) {
    if (at == own) return std::nullopt;  // inside this root: its own folders
    if (HasSettingsFile(at)) return at.string();
    if (at == at.root_path() || at.parent_path() == at) return std::nullopt;
    at = at.parent_path();
  }
}

void TellFoldersInOtherRoots(const std::string& managerDir, const ManagerSettings& settings,
                             const TextLog& log) {
  const std::string ownRoot = Plain(managerDir).parent_path().string();
  const struct {
    const char* what;
    std::string folder;
  } folders[] = {{"Папка записей", settings.recFolder}, {"Папка базы звонков", settings.dbFolder}};
  for (const auto& f : folders) {
    const auto other = OtherInstallRootOf(f.folder, ownRoot);
    if (!other) continue;
    log.Write(std::string(f.what) + " " + f.folder + " лежит в другой установке " + *other +
              " (со своим SNManager/data), а не в этой (" + ownRoot +
              "): звонки этой установки попадут туда. Если эта установка скопирована или " +
              "перенесена, запустите на ней scripts/install");
  }
}

}  // namespace sn::manager
