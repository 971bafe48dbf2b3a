#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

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

// Writes a temporary file beside `path` and renames it over, so a reader finds the old text
// or the new one, never a part.
bool WriteFileAtomically(const std::string& path, const std::string& text, std::string* error) {
  std::string temp = path + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) {
    if (error) *error = "cannot create " + temp + ": " + std::strerror(errno);
    return false;
  }
  fchmod(fd, 0644);
  bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ok = fsync(fd) == 0 && ok;
  ok = close(fd) == 0 && ok;
  if (ok && rename(temp.c_str(), path.c_str()) == 0) return true;
  if (error) *error = "cannot write " + path + ": " + std::strerror(errno);
  unlink(temp.c_str());
  return false;
}

class DirectServiceControl : public ServiceControl {
 public:
  DirectServiceControl(const std::string& installRoot, std::string startTypeFile,
                       Processes& processes, Clock::Duration stopGrace)
      : program_(WithSlash(installRoot) + "SNService/SNService"),
        pidFile_(WithSlash(installRoot) + "SNManager/" + kServicePidFile),
        startTypeFile_(std::move(startTypeFile)),
        processes_(processes),
        stopGrace_(stopGrace) {}

  bool Start(std::string* error) override {
    if (IsRunning()) return true;
    const pid_t pid = processes_.StartDetached(program_, {}, error);
    if (pid < 0) return false;
    if (!WriteFileAtomically(pidFile_, std::to_string(pid) + "\n", error)) {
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

  bool IsRunning() override { return RunningPid() > 0; }

  std::optional<ServiceStartType> GetStartType() override {
    std::ifstream in(startTypeFile_);
    if (!in) return ServiceStartType::kManual;
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line == std::string(kStartTypeKey) + "=automatic") return ServiceStartType::kAutomatic;
      if (line.rfind(std::string(kStartTypeKey) + "=", 0) == 0) return ServiceStartType::kManual;
    }
    return ServiceStartType::kManual;
  }

  bool SetStartType(ServiceStartType type, std::string* error) override {
    const std::string setting = std::string(kStartTypeKey) + "=" +
                                (type == ServiceStartType::kAutomatic ? "automatic" : "manual");
    // Other lines of the file are kept as they are.
    std::string text;
    bool replaced = false;
    std::ifstream in(startTypeFile_);
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind(std::string(kStartTypeKey) + "=", 0) == 0) {
        if (replaced) continue;
        line = setting;
        replaced = true;
      }
      text += line + "\n";
    }
    if (!replaced) text += setting + "\n";
    return WriteFileAtomically(startTypeFile_, text, error);
  }

 private:
  // The recorded pid when it still runs the service's program; a stale file (the service
  // gone, its pid reused by another program) gives 0.
  pid_t RunningPid() {
    std::ifstream in(pidFile_);
    long pid = 0;
    if (!(in >> pid) || pid <= 0 || pid > INT_MAX) return 0;
    if (!processes_.IsRunning(static_cast<pid_t>(pid))) return 0;
    if (ExecutableOf(static_cast<pid_t>(pid)) != Canonical(program_)) return 0;
    return static_cast<pid_t>(pid);
  }

  std::string program_;
  std::string pidFile_;
  std::string startTypeFile_;
  Processes& processes_;
  Clock::Duration stopGrace_;
};

}  // namespace

std::unique_ptr<ServiceControl> MakeDirectServiceControl(const std::string& installRoot,
                                                         const std::string& startTypeFile,
                                                         Processes& processes,
                                                         Clock::Duration stopGrace) {
  return std::make_unique<DirectServiceControl>(installRoot, startTypeFile, processes, stopGrace);
}

}  // namespace sn
