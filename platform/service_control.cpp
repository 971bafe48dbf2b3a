#include "platform/service_control.h"

#include <sys/stat.h>
#include <unistd.h>

namespace sn {
namespace {

std::string SystemctlPath() {
  for (const char* candidate : {"/usr/bin/systemctl", "/bin/systemctl"})
    if (access(candidate, X_OK) == 0) return candidate;
  return "/usr/bin/systemctl";
}

class SystemdServiceControl : public ServiceControl {
 public:
  bool Start(std::string* error) override { return Systemctl({"start", kServiceUnit}, error); }
  bool Stop(std::string* error) override { return Systemctl({"stop", kServiceUnit}, error); }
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

  std::string systemctl_ = SystemctlPath();
};

}  // namespace

std::unique_ptr<ServiceControl> MakeSystemdServiceControl() {
  return std::make_unique<SystemdServiceControl>();
}

std::unique_ptr<ServiceControl> MakeServiceControl(const std::string& installRoot,
                                                   const std::string& startTypeFile) {
  struct stat st;
  if (stat("/run/systemd/system", &st) == 0 && S_ISDIR(st.st_mode))
    return MakeSystemdServiceControl();
  return MakeDirectServiceControl(installRoot, startTypeFile);
}

}  // namespace sn
