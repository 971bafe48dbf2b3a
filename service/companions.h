#pragma once
#include <sys/types.h>

#include <string>

#include "common/system/log_file.h"
#include "platform/clock.h"
#include "platform/processes.h"

namespace sn::service {

// The other programs of the install root whose life the service governs: it starts the
// manager and the data server (no arguments, without waiting) and ends them when it stops,
// together with every instance of the outside CTI connector of this root. Programs of the
// same names elsewhere on the machine are never touched.
class Companions {
 public:
  static constexpr const char* kManager = "SNManager/SNManager";
  static constexpr const char* kDataServer = "SNHttpServer/SNHttp";
  static constexpr const char* kCtiConnectorName = "SNCti";

  // `installRoot` ends with "/".
  Companions(std::string installRoot, Processes& processes, TextLog log);

  // A manager and a data server of this root that an earlier instance of the service left
  // running (it was killed): ended, each with `grace`, so that the ones started next can take
  // their locks and ports. Logged per program.
  void EndLeftovers(Clock::Duration grace);
  // The manager, then the data server. A program that is missing or cannot start is logged
  // and left out.
  void StartAll();
  bool ManagerRunning();
  bool DataServerRunning();
  // A data server that was running and has ended is started again (logged); one that never
  // started is not tried again. True when it was started again.
  bool RestartDataServerIfEnded();

  // Each: SIGTERM, up to `grace`, then SIGKILL, for the program started and for any other
  // instance of it running from this root; one that has ended already is left as it is.
  void EndManager(Clock::Duration grace);
  void EndDataServer(Clock::Duration grace);
  // Every running SNCti under the install root, all ended side by side.
  void EndCtiConnectors(Clock::Duration grace);

  pid_t managerPid() const { return manager_; }
  pid_t dataServerPid() const { return dataServer_; }

 private:
  pid_t Start(const char* relative);
  void End(pid_t& pid, const char* relative, Clock::Duration grace);
  void Report(Processes::TerminateResult result, const char* relative);

  std::string root_;
  Processes& processes_;
  TextLog log_;
  pid_t manager_ = -1;
  pid_t dataServer_ = -1;
};

}  // namespace sn::service
