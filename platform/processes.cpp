#include "platform/processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

extern char** environ;

namespace sn {
namespace {

constexpr Clock::Duration kPollInterval{10};
// How long a killed process may take to disappear; SIGKILL cannot be refused, so this only
// bounds a process stuck in the kernel.
constexpr std::chrono::seconds kKillWait{5};

std::string ErrorText(const char* what, int code) {
  return std::string(what) + ": " + std::strerror(code);
}

// Spawn attributes every start shares: default signal dispositions and an empty signal mask,
// so a child never inherits a signal its starter ignores or blocks (SIGTERM must end it), and
// no descriptor but the standard three.
class SpawnSetup {
 public:
  SpawnSetup(bool newSession, bool discardOutput) {
    posix_spawnattr_init(&attr_);
    posix_spawn_file_actions_init(&actions_);
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr_, &all);
    posix_spawnattr_setsigmask(&attr_, &none);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (newSession) flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&attr_, flags);
    if (discardOutput)
      posix_spawn_file_actions_addopen(&actions_, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attr_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // Returns the pid, or -1 with `error` set.
  pid_t Spawn(const std::string& program, const std::vector<std::string>& args,
              std::string* error) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.c_str(), &actions_, &attr_, argv.data(), environ);
    if (rc != 0) {
      if (error) *error = ErrorText(program.c_str(), rc);
      return -1;
    }
    return pid;
  }

 private:
  posix_spawnattr_t attr_;
  posix_spawn_file_actions_t actions_;
};

bool IsPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// The state letter of /proc/PID/stat ('\0' when the process is gone).
char ProcessState(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return '\0';
  const auto close = line.rfind(')');  // the command name may itself hold ')'
  if (close == std::string::npos || close + 2 >= line.size()) return '\0';
  return line[close + 2];
}

std::string Canonical(const std::string& path) {
  char buf[PATH_MAX];
  if (realpath(path.c_str(), buf) != nullptr) return buf;
  return path;
}

// Every process whose executable satisfies `match`.
template <typename Match>
std::vector<pid_t> ScanProcesses(const Match& match) {
  std::vector<pid_t> found;
  DIR* dir = opendir("/proc");
  if (dir == nullptr) return found;
  while (const dirent* e = readdir(dir)) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    if (pid <= 0 || end == e->d_name || *end != '\0') continue;
    const std::string exe = ExecutableOf(static_cast<pid_t>(pid));
    if (!exe.empty() && match(exe)) found.push_back(static_cast<pid_t>(pid));
  }
  closedir(dir);
  return found;
}

}  // namespace

void EndProgramsUnder(Processes& processes, const std::string& rootFolder,
                      const std::string& programName, Clock::Duration grace) {
  std::vector<std::jthread> enders;
  for (const pid_t pid : processes.FindByExecutableUnder(rootFolder, programName))
    enders.emplace_back([&processes, pid, grace] { processes.Terminate(pid, grace); });
}

std::string ExecutableOf(pid_t pid) {
  char buf[PATH_MAX];
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  const ssize_t n = readlink(link.c_str(), buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  std::string exe(buf, static_cast<size_t>(n));
  // A program replaced on disk while it runs is still that program.
  static const std::string kDeleted = " (deleted)";
  if (exe.size() > kDeleted.size() &&
      exe.compare(exe.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0)
    exe.erase(exe.size() - kDeleted.size());
  return exe;
}

pid_t LinuxProcesses::StartDetached(const std::string& program,
                                    const std::vector<std::string>& args, std::string* error) {
  if (program.empty() || program.front() != '/') {
    if (error) *error = "not a full path: " + program;
    return -1;
  }
  SpawnSetup setup(true, false);
  const pid_t pid = setup.Spawn(program, args, error);
  if (pid > 0) {
    std::lock_guard lock(mu_);
    children_.insert(pid);
  }
  return pid;
}

bool LinuxProcesses::ReapIfChild(pid_t pid, bool* stillRunning) {
  std::lock_guard lock(mu_);
  if (children_.count(pid) == 0) return false;
  int status = 0;
  const pid_t r = waitpid(pid, &status, WNOHANG);
  *stillRunning = r == 0;
  if (r != 0) children_.erase(pid);  // ended, or reaped by someone else (ECHILD)
  return true;
}

bool LinuxProcesses::IsRunning(pid_t pid) {
  if (pid <= 0) return false;
  bool running = false;
  if (ReapIfChild(pid, &running)) return running;
  if (kill(pid, 0) != 0 && errno != EPERM) return false;
  const char state = ProcessState(pid);
  return state != '\0' && state != 'Z' && state != 'X';
}

Processes::TerminateResult LinuxProcesses::Terminate(pid_t pid, Clock::Duration grace) {
  if (!IsRunning(pid)) return TerminateResult::kNotRunning;
  if (kill(pid, SIGTERM) != 0) {
    if (errno == EPERM) return TerminateResult::kFailed;
    IsRunning(pid);  // reaps it when it was ours
    return TerminateResult::kNotRunning;
  }
  const auto deadline = clock_.Monotonic() + grace;
  for (;;) {
    if (!IsRunning(pid)) return TerminateResult::kEnded;
    if (clock_.Monotonic() >= deadline) break;
    clock_.SleepFor(kPollInterval);
  }
  if (kill(pid, SIGKILL) != 0 && errno != ESRCH) return TerminateResult::kFailed;
  bool ours = false;
  {
    std::lock_guard lock(mu_);
    ours = children_.erase(pid) > 0;
  }
  if (ours) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return TerminateResult::kKilled;
  }
  const auto killDeadline = std::chrono::steady_clock::now() + kKillWait;
  while (IsRunning(pid)) {
    if (std::chrono::steady_clock::now() >= killDeadline) return TerminateResult::kFailed;
    std::this_thread::sleep_for(kPollInterval);
  }
  return TerminateResult::kKilled;
}

bool LinuxProcesses::RequestEnd(pid_t pid) {
  if (!IsRunning(pid)) return true;
  return kill(pid, SIGTERM) == 0 || errno == ESRCH;
}

long OwnerOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Uid:", 0) != 0) continue;
    char* end = nullptr;
    const long uid = std::strtol(line.c_str() + 4, &end, 10);
    return end == line.c_str() + 4 ? -1 : uid;
  }
  return -1;
}

std::vector<pid_t> LinuxProcesses::FindByExecutable(const std::string& exactPath) {
  const std::string wanted = Canonical(exactPath);
  return ScanProcesses([&](const std::string& exe) { return exe == wanted; });
}

std::vector<pid_t> LinuxProcesses::FindByExecutableUnder(const std::string& rootFolder,
                                                         const std::string& programName) {
  if (!IsPlainName(programName) || rootFolder.empty()) return {};
  std::string root = Canonical(rootFolder);
  if (root.back() != '/') root += '/';
  const std::string tail = "/" + programName;
  return ScanProcesses([&](const std::string& exe) {
    return exe.size() >= root.size() + programName.size() &&
           exe.compare(0, root.size(), root) == 0 &&
           exe.compare(exe.size() - tail.size(), tail.size(), tail) == 0;
  });
}

Processes& SystemProcesses() {
  static LinuxProcesses processes;
  return processes;
}

int RunAndWait(const std::string& program, const std::vector<std::string>& args,
               std::string* error) {
  SpawnSetup setup(false, true);
  const pid_t pid = setup.Spawn(program, args, error);
  if (pid < 0) return -1;
  int status = 0;
  pid_t r;
  while ((r = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  if (r != pid) {
    if (error) *error = ErrorText("waitpid", errno);
    return -1;
  }
  if (!WIFEXITED(status)) {
    if (error) *error = program + " did not exit normally";
    return -1;
  }
  return WEXITSTATUS(status);
}

}  // namespace sn
