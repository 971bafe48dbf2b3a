#pragma once
#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace sn::test {

// An install root in a temporary folder, laid out as the installation does it (program
// folders, the spool, empty device tables at full size), for runs of the service and of
// stand-ins for its companions. `notes()` is a folder outside the root where the stand-ins
// note that they started (see tests/service/helper).
class ServiceRoot {
 public:
  ServiceRoot();

  // With the trailing "/", as the programs derive it.
  std::string root() const { return dir_.path() + "/install/"; }
  std::string managerDir() const { return root() + "SNManager"; }
  std::string spool() const { return managerDir() + "/TempData"; }
  std::string notes() const { return dir_.path() + "/notes"; }
  std::string taken() const { return notes() + "/taken"; }  // where a stand-in manager files
  std::string outside() const { return dir_.path() + "/elsewhere/"; }  // another "root"
  std::string Log() const { return ReadWholeFile(managerDir() + "/SNService.log"); }

  // Copies `program` to root-relative `relative` (copied, not linked: a process is known by
  // the file it runs).
  void Install(const std::string& program, const std::string& relative) const;
  // The pids of the stand-ins named `name` that noted their start, and what each noted.
  std::map<pid_t, std::string> Noted(const std::string& name) const;

 private:
  TempDir dir_;
};

// Starts `program` as a plain child of the test with `extraEnv` ("NAME=value") added to the
// test's environment; the test reaps it. -1 on failure. A non-empty `stderrPath` receives
// its standard error.
pid_t SpawnChild(const std::string& program, const std::vector<std::string>& args,
                 const std::vector<std::string>& extraEnv = {}, const std::string& stderrPath = "");
// Waits up to `boundMs` for the child to exit; its exit status, -1 when a signal ended it,
// -2 when it is still running.
int WaitChild(pid_t pid, int boundMs);
bool ProcessAlive(pid_t pid);

}  // namespace sn::test
