#include "platform/service_control.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace sn {
namespace {

constexpr const char* kPkcheck = "/usr/bin/pkcheck";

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
    if (!UnitServesRoot()) return true;  // no unit, or another root's: not ours to remove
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

  // The installed unit starts this root's service (the installation writes its ExecStart).
  bool UnitServesRoot() const {
    if (root_.empty()) return false;
    std::string root = root_;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    std::string escaped;
    for (char c : root) escaped += c == '%' ? std::string("%%") : std::string(1, c);
    std::ifstream in(kInstalledUnitFile);
    std::string line;
    while (std::getline(in, line))
      if (line == "ExecStart=\"" + escaped + "/SNService/SNService\"") return true;
    return false;
  }

  std::string root_;
  std::string systemctl_ = SystemctlPath();
};

}  // namespace

std::unique_ptr<ServiceControl> MakeSystemdServiceControl(const std::string& installRoot) {
  return std::make_unique<SystemdServiceControl>(installRoot);
}

std::unique_ptr<ServiceControl> MakeServiceControl(const std::string& installRoot,
                                                   const std::string& registryFile) {
  struct stat st;
  if (stat("/run/systemd/system", &st) == 0 && S_ISDIR(st.st_mode))
    return MakeSystemdServiceControl(installRoot);
  return MakeDirectServiceControl(installRoot, registryFile);
}

}  // namespace sn
