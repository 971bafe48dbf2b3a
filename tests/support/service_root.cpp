/*
 * Lays out a throwaway install tree and runs real programs in it. The constructor makes the
 * folders before the zeroed tables that go into them, and Install then adds the programs.
 * SpawnChild hands a pid to WaitChild, which polls and reaps it, while Noted and ProcessAlive
 * learn about processes from note files and from /proc.
 */
#include "support/service_root.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "support/wait_until.h"

extern char** environ;

namespace sn::test {

namespace fs = std::filesystem;

ServiceRoot::ServiceRoot() {
  for (const char* folder : {"SNService", "SNManager/TempData", "SNHttpServer", "SNConsole"})
    fs::create_directories(root() + folder);
  fs::create_directories(taken());
  fs::create_directories(outside() + "SNHttpServer");
  for (const auto& [name, bytes] : std::vector<std::pair<const char*, size_t>>{
           {"VA", 5 * 2001}, {"VB", 25 * 501}, {"VC", 25 * 501}})
    WriteWholeFile(managerDir() + "/" + name, std::string(bytes, '\0'));
}

void ServiceRoot::Install(const std::string& program, const std::string& relative) const {
  // `relative` must not be empty. A leading "/" means a full path, such as one under outside().
  const std::string dest = relative.front() == '/' ? relative : root() + relative;
  fs::create_directories(fs::path(dest).parent_path());
  fs::copy_file(program, dest, fs::copy_options::overwrite_existing);
  fs::permissions(dest, fs::perms::owner_all);
}

std::map<pid_t, std::string> ServiceRoot::Noted(const std::string& name) const {
  std::map<pid_t, std::string> noted;
  for (const std::string& file : ListFolder(notes())) {
    // A note is named NAME.PID: "SNHttp.123" gives pid 123. The dot in the prefix keeps "SNHttp"
    // from matching "SNHttpServer.5".
    if (file.rfind(name + ".", 0) != 0 || file.find(".part") != std::string::npos) continue;
    noted[static_cast<pid_t>(std::stol(file.substr(name.size() + 1)))] =
        ReadWholeFile(notes() + "/" + file);
  }
  return noted;
}

pid_t SpawnChild(const std::string& program, const std::vector<std::string>& args,
                 const std::vector<std::string>& extraEnv, const std::string& stderrPath) {
  // The pointers borrow from the caller's strings, which outlive the posix_spawn call.
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (char** e = environ; *e != nullptr; ++e) envp.push_back(*e);
  for (const auto& e : extraEnv) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!stderrPath.empty())
    posix_spawn_file_actions_addopen(&actions, 2, stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
  pid_t pid = -1;
  const int spawned =
      posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself, not -1.
  return spawned == 0 ? pid : -1;
}

int WaitChild(pid_t pid, int boundMs) {
  int status = 0;
  pid_t r = 0;
  const bool ended = WaitUntil(
      [&] {
        // WNOHANG gives 0 while the child runs, its pid once it is reaped and -1 on an error,
        // reported below as -3.
        r = waitpid(pid, &status, WNOHANG);
        return r != 0;
      },
      std::chrono::milliseconds(boundMs));
  if (!ended) return -2;
  if (r < 0) return -3;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool ProcessAlive(pid_t pid) {
  if (kill(pid, 0) != 0) return false;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return false;
  // The program name in parentheses may itself hold ")" or blanks, so the last ")" counts; the
  // state letter stands two characters on. A zombie still answers kill, hence the check for Z.
  const auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

}  // namespace sn::test
