#pragma once
#include <sys/types.h>

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace sn {

// Starting, ending and finding the system's programs.
class Processes {
 public:
  enum class TerminateResult {
    kEnded,       // it ended within the grace time after SIGTERM
    kKilled,      // it outlived the grace time and was killed
    kNotRunning,  // nothing to end
    kFailed,      // no right to signal it, or it survived SIGKILL
  };

  virtual ~Processes() = default;

  // Starts `program` (a full path, no shell) with exactly `args` after the program name, in a
  // session of its own, without waiting. Returns its pid, or -1 with `error` set.
  virtual pid_t StartDetached(const std::string& program, const std::vector<std::string>& args,
                              std::string* error = nullptr) = 0;
  // SIGTERM, up to `grace` for it to end, then SIGKILL.
  virtual TerminateResult Terminate(pid_t pid, Clock::Duration grace) = 0;
  // SIGTERM only, without waiting; true when the signal was delivered (or nothing runs).
  virtual bool RequestEnd(pid_t pid) = 0;
  // A process that has ended (a zombie included) is not running.
  virtual bool IsRunning(pid_t pid) = 0;
  // The running processes whose executable is exactly this file.
  virtual std::vector<pid_t> FindByExecutable(const std::string& exactPath) = 0;
  // The running processes whose executable lies anywhere under `rootFolder` and is named
  // exactly `programName`; programs of the same name elsewhere are not found.
  virtual std::vector<pid_t> FindByExecutableUnder(const std::string& rootFolder,
                                                   const std::string& programName) = 0;
};

// The real processes of this machine. Children it started are reaped when checked, so one
// that ended never lingers as running.
class LinuxProcesses : public Processes {
 public:
  explicit LinuxProcesses(Clock& clock = SystemClock()) : clock_(clock) {}

  pid_t StartDetached(const std::string& program, const std::vector<std::string>& args,
                      std::string* error = nullptr) override;
  TerminateResult Terminate(pid_t pid, Clock::Duration grace) override;
  bool RequestEnd(pid_t pid) override;
  bool IsRunning(pid_t pid) override;
  std::vector<pid_t> FindByExecutable(const std::string& exactPath) override;
  std::vector<pid_t> FindByExecutableUnder(const std::string& rootFolder,
                                           const std::string& programName) override;

 private:
  // True when `pid` is a child of ours that has not been reaped yet; reaps it when it ended.
  bool ReapIfChild(pid_t pid, bool* stillRunning);

  Clock& clock_;
  std::mutex mu_;
  std::set<pid_t> children_;  // started and not yet reaped
};

// Ends every running program named `programName` under `rootFolder`, all side by side, each
// as Terminate does it; returns when all have ended.
void EndProgramsUnder(Processes& processes, const std::string& rootFolder,
                      const std::string& programName, Clock::Duration grace);

// The shared instance on the system clock.
Processes& SystemProcesses();

// Runs `program` with `args` (no shell) and waits for it; its standard output is discarded.
// Returns its exit status, or -1 when it could not run or did not exit normally.
int RunAndWait(const std::string& program, const std::vector<std::string>& args,
               std::string* error = nullptr);

// The executable of a running process ("" when it cannot be read).
std::string ExecutableOf(pid_t pid);

// The real user of a running process; -1 when it cannot be read.
long OwnerOf(pid_t pid);

}  // namespace sn
