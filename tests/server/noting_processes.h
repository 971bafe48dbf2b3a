#pragma once
#include <string>
#include <vector>

#include "platform/processes.h"

namespace sn::test {

// Processes that only note what is asked of them; one SNCti is "left running".
class NotingProcesses : public Processes {
 public:
  pid_t StartDetached(const std::string& program, const std::vector<std::string>&,
                      std::string*) override {
    notes.push_back("start " + program);
    return 777;
  }
  TerminateResult Terminate(pid_t pid, Clock::Duration) override {
    notes.push_back("end " + std::to_string(pid));
    return TerminateResult::kEnded;
  }
  bool RequestEnd(pid_t pid) override {
    notes.push_back("ask to end " + std::to_string(pid));
    return true;
  }
  bool IsRunning(pid_t) override { return true; }
  std::vector<pid_t> FindByExecutable(const std::string&) override { return {}; }
  std::vector<pid_t> FindByExecutableUnder(const std::string&, const std::string& name) override {
    notes.push_back("find " + name);
    return {4242};
  }
  std::vector<std::string> notes;
};

}  // namespace sn::test
