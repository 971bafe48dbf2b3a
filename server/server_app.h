#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "common/settings/password_hash.h"
#include "platform/peer_owner.h"
#include "platform/processes.h"
#include "platform/service_control.h"
#include "platform/single_instance.h"
#include "platform/tcp_server.h"
#include "server/cti/cti_mode.h"
#include "server/requests/dispatcher.h"
#include "server/requests/request_timeouts.h"
#include "server/server_parts.h"
#include "server/server_state.h"

namespace sn::server {

// The data server SNHttp: start-up in its fixed order, the listener last, and the ordered
// stop. One per install root (a lock file) and per port (the bind).
class ServerApp {
 public:
  struct Options {
    std::string installRoot;  // ends with "/"
    std::string ownFolder;    // where SNCti is looked for
    uint16_t port = 5517;     // 0: any free port (tests)
    uint16_t consolePort = 5518;
    PasswordHashLimits limits = PasswordHashLimits::Interactive();
    Processes* processes = nullptr;          // SystemProcesses() when null
    ServiceControl* service = nullptr;       // the service of this root when null
    const PeerOwners* peerOwners = nullptr;  // the kernel's socket tables when null
    std::string registryFile;                // the registry store
    std::string autostartFolder;             // the folder of the launcher's autorun entry
    TcpServer::Options listener;             // its port is taken from `port`
    RequestTimeouts timeouts;                // what each request letter gets
    PushDelivery::Options pushes;            // its port is taken from `consolePort`
  };
  // The installed program's options: its root and folder, the ports of the environment.
  static Options Defaults();

  enum class StartResult { kStarted, kAlreadyRunning, kNoListener };

  explicit ServerApp(Options options);
  ~ServerApp();

  StartResult Start();
  void Stop();
  // Start, then serve until `stop`; the program's exit status.
  int Run(std::stop_token stop);

  ServerState& state() { return *state_; }
  uint16_t port() const { return listener_ ? listener_->port() : 0; }
  pid_t ctiPid() const;

 private:
  void RestoreConsoles();
  void LoadLanguages();
  void StartCti();

  Options options_;
  std::string managerDir_;
  std::unique_ptr<ServiceControl> ownService_;
  ProcPeerOwners ownPeerOwners_;
  std::unique_ptr<ServerState> state_;
  SingleInstance instance_;
  std::unique_ptr<Dispatcher> dispatcher_;
  std::vector<std::unique_ptr<ServerWorker>> workers_;
  std::unique_ptr<TcpServer> listener_;
};

}  // namespace sn::server
