#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/file_replace.h"
#include "platform/folder_entries.h"
#include "platform/registry.h"
#include "platform/service_control.h"

namespace sn {
namespace {

std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::string Canonical(const std::string& path) {
  char buf[PATH_MAX];
  if (realpath(path.c_str(), buf) != nullptr) return buf;
  return path;
}

class DirectServiceControl : public ServiceControl {
 public:
  DirectServiceControl(const std::string& installRoot, std::string registryFile,
                       Processes& processes, Clock::Duration stopGrace)
      : program_(WithSlash(installRoot) + "SNService/SNService"),
        managerDir_(WithSlash(installRoot) + "SNManager"),
        pidFile_(managerDir_ + "/" + kServicePidFile),
        registry_(std::move(registryFile)),
        processes_(processes),
        stopGrace_(stopGrace) {}

  bool Start(std::string* error) override {
    if (IsRunning()) return true;
    const pid_t pid = processes_.StartDetached(program_, {}, error);
    if (pid < 0) return false;
    if (!ReplaceFile(pidFile_, std::to_string(pid) + "\n", 0644, error)) {
      // Unrecorded, it could be neither seen nor stopped: do not leave it running.
      processes_.Terminate(pid, stopGrace_);
      return false;
    }
    return true;
  }

  bool Stop(std::string* error) override {
    const pid_t pid = RunningPid();
    if (pid > 0) {
      const auto r = processes_.Terminate(pid, stopGrace_);
      if (r == Processes::TerminateResult::kFailed) {
        if (error) *error = "cannot end the service, pid " + std::to_string(pid);
        return false;
      }
    }
    unlink(pidFile_.c_str());
    return true;
  }

  bool RequestStop(std::string* error) override {
    const pid_t pid = RunningPid();
    if (pid > 0 && !processes_.RequestEnd(pid)) {
      if (error) *error = "cannot signal the service, pid " + std::to_string(pid);
      return false;
    }
    return true;
  }

  // Whoever may run the service's program and keep its pid file runs the service of this root.
  bool MayControl() override {
    return access(program_.c_str(), X_OK) == 0 && access(managerDir_.c_str(), W_OK) == 0;
  }

  bool IsRunning() override { return RunningPid() > 0; }

  std::optional<ServiceStartType> GetStartType() override {
    const auto text = registry_.ReadText(Registry::kTopKey, kStartTypeKey);
    return text == "automatic" ? ServiceStartType::kAutomatic : ServiceStartType::kManual;
  }

  bool SetStartType(ServiceStartType type, std::string* error) override {
    return registry_.WriteText(Registry::kTopKey, kStartTypeKey,
                               type == ServiceStartType::kAutomatic ? "automatic" : "manual",
                               error);
  }

  // Nothing is registered anywhere: the pid file goes with the manager's folder.
  bool Unregister(std::string*) override { return true; }

 private:
  // The recorded pid when it still runs the service's program; a stale file (the service
  // gone, its pid reused by another program) gives 0.
  pid_t RunningPid() {
    // Only a file is read: a pipe under its name is not waited on.
    const std::optional<std::string> text = ReadRegularFile(pidFile_);
    if (!text) return 0;
    const long pid = std::strtol(text->c_str(), nullptr, 10);
    if (pid <= 0 || pid > INT_MAX) return 0;
    if (!processes_.IsRunning(static_cast<pid_t>(pid))) return 0;
    if (ExecutableOf(static_cast<pid_t>(pid)) != Canonical(program_)) return 0;
    return static_cast<pid_t>(pid);
  }

  std::string program_;
  std::string managerDir_;
  std::string pidFile_;
  Registry registry_;
  Processes& processes_;
  Clock::Duration stopGrace_;
};

}  // namespace

std::unique_ptr<ServiceControl> MakeDirectServiceControl(const std::string& installRoot,
                                                         const std::string& registryFile,
                                                         Processes& processes,
                                                         Clock::Duration stopGrace) {
  return std::make_unique<DirectServiceControl>(installRoot, registryFile, processes, stopGrace);
}

}  // namespace sn
