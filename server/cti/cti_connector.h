#pragma once
#include <sys/types.h>

#include <string>

#include "common/system/log_file.h"
#include "platform/clock.h"
#include "platform/processes.h"

namespace sn::server {

// The outside CTI connector "SNCti" beside the data server's program. Before one is started,
// any left running under this install root is ended, so there are never two.
class CtiConnector {
 public:
  static constexpr const char* kProgramName = "SNCti";

  CtiConnector(Processes& processes, std::string installRoot, std::string ownFolder, TextLog log,
               Clock::Duration grace = std::chrono::seconds(5));

  // `CtiProcess`: -1 when it could not be started (logged).
  pid_t Start();
  // Leaving CTI mode: the kept process is ended (SIGTERM, then SIGKILL after the grace time)
  // and none is kept any more.
  void End();
  pid_t pid() const { return pid_; }

 private:
  Processes& processes_;
  const std::string root_;
  const std::string ownFolder_;
  const TextLog log_;
  const Clock::Duration grace_;
  pid_t pid_ = -1;
};

}  // namespace sn::server
