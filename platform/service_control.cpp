#include "platform/service_control.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace sn {
namespace {

constexpr const char* kPkcheck = "/usr/bin/pkcheck";

// The folder's real path without a trailing "/" (as given when it cannot be resolved).
std::string CanonicalFolder(std::string folder) {
  char buf[PATH_MAX];
  if (realpath(folder.c_str(), buf) != nullptr) folder = buf;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::string SystemctlPath() {
  for (const char* candidate : {"/usr/bin/systemctl", "/bin/systemctl"})
    if (access(candidate, X_OK) == 0) return candidate;
  return "/usr/bin/systemctl";
}

class SystemdServiceControl : public ServiceControl {
 public:
  bool Start(std::string* error) override { return Systemctl({"start", kServiceUnit}, error); }
  bool Stop(std::string* error) override { return Systemctl({"stop", kServiceUnit}, error); }
  bool RequestStop(std::string* error) override {
    return Systemctl({"stop", "--no-block", kServiceUnit}, error);
  }
  // Root, or a user the system's policy lets manage units without asking.
  bool MayControl() override {
    if (geteuid() == 0) return true;
    if (access(kPkcheck, X_OK) != 0) return false;
    return RunAndWait(kPkcheck, {"--action-id", "org.freedesktop.systemd1.manage-units",
                                 "--process", std::to_string(getpid())}) == 0;
  }
  bool IsRunning() override {
    return RunAndWait(systemctl_, {"is-active", "--quiet", kServiceUnit}) == 0;
  }
  std::optional<ServiceStartType> GetStartType() override {
    const int rc = RunAndWait(systemctl_, {"is-enabled", "--quiet", kServiceUnit});
    if (rc < 0) return std::nullopt;
    return rc == 0 ? ServiceStartType::kAutomatic : ServiceStartType::kManual;
  }
  bool SetStartType(ServiceStartType type, std::string* error) override {
    const char* verb = type == ServiceStartType::kAutomatic ? "enable" : "disable";
    return Systemctl({verb, "--quiet", kServiceUnit}, error);
  }

  bool Unregister(std::string* error) override {
    if (!InstalledUnitServesRoot(root_))
      return true;  // no unit, or another root's: not ours to remove
    Systemctl({"disable", "--quiet", kServiceUnit}, nullptr);
    if (unlink(kInstalledUnitFile) != 0 && errno != ENOENT) {
      if (error)
        *error = std::string("cannot remove ") + kInstalledUnitFile + ": " + std::strerror(errno);
      return false;
    }
    return Systemctl({"daemon-reload"}, error);
  }

  explicit SystemdServiceControl(std::string installRoot) : root_(std::move(installRoot)) {}

 private:
  bool Systemctl(const std::vector<std::string>& args, std::string* error) {
    std::string why;
    const int rc = RunAndWait(systemctl_, args, &why);
    if (rc == 0) return true;
    if (error) {
      std::string command = "systemctl";
      for (const auto& a : args) command += " " + a;
      *error = rc < 0 ? command + ": " + why : command + ": exit status " + std::to_string(rc);
    }
    return false;
  }

  std::string root_;
  std::string systemctl_ = SystemctlPath();
};

}  // namespace

std::unique_ptr<ServiceControl> MakeSystemdServiceControl(const std::string& installRoot) {
  return std::make_unique<SystemdServiceControl>(installRoot);
}

bool InstalledUnitServesRoot(const std::string& installRoot, const std::string& unitFile) {
  if (installRoot.empty()) return false;
  const std::string wanted = CanonicalFolder(installRoot);
  static const std::string kStart = "ExecStart=\"";
  static const std::string kProgram = "/SNService/SNService\"";
  std::ifstream in(unitFile);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(kStart, 0) != 0 || line.size() < kStart.size() + kProgram.size() ||
        line.compare(line.size() - kProgram.size(), kProgram.size(), kProgram) != 0)
      continue;
    // The unit doubles "%"; everything else of the root stands as it is.
    const std::string text =
        line.substr(kStart.size(), line.size() - kStart.size() - kProgram.size());
    std::string root;
    for (size_t i = 0; i < text.size(); ++i) {
      root += text[i];
      if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') ++i;
    }
    if (CanonicalFolder(root) == wanted) return true;
  }
  return false;
}

std::unique_ptr<ServiceControl> MakeServiceControl(const std::string& installRoot,
                                                   const std::string& registryFile) {
  struct stat st;
  if (stat("/run/systemd/system", &st) == 0 && S_ISDIR(st.st_mode) &&
      InstalledUnitServesRoot(installRoot))
    return MakeSystemdServiceControl(installRoot);
  return MakeDirectServiceControl(installRoot, registryFile);
}

}  // namespace sn
