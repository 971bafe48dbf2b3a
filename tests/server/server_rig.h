#pragma once
#include <memory>
#include <string>
#include <vector>

#include "common/settings/settings_data.h"
#include "fake_service_control.h"
#include "platform/fake_peer_owners.h"
#include "platform/processes.h"
#include "platform/tcp_stream.h"
#include "server/server_app.h"
#include "support/temp_dir.h"

namespace sn::test {

// A data server in a temporary install root, listening on a free port of 127.0.0.1, with
// the users "admin" (first), "ivan" (settings right), "petr" (deactivated) and "olga" (no
// rights) in its settings file. Pushes go to `consolePort` of each console's address.
class ServerRig {
 public:
  ServerRig();
  ~ServerRig();

  std::string root() const { return dir_.path() + "/install/"; }
  std::string managerDir() const { return root() + "SNManager"; }
  std::string ondata() const { return managerDir() + "/ondata"; }
  std::string marker() const { return managerDir() + "/restart"; }
  std::string registryFile() const { return dir_.path() + "/registry.conf"; }
  std::string autostartFolder() const { return dir_.path() + "/autostart"; }

  static SettingsData Users();
  // Creates the app, not started yet.
  server::ServerApp& Make(Processes* processes = nullptr);
  server::ServerApp::StartResult Start();
  server::ServerApp& app() { return *app_; }
  server::ServerState& state() { return app_->state(); }
  uint16_t port() const { return app_->port(); }
  uint16_t consolePort = 0;
  server::RequestTimeouts timeouts;  // taken by Make
  FakeServiceControl service;        // the server's view of the acquisition service
  // Every test address stands for a console machine of its own, unless a test makes it local.
  FakePeerOwners peerOwners;

  // One request from `from`: the command field, then `fields`; all it answers until it
  // closes.
  std::string Request(const std::string& from, const std::string& bytes);

 private:
  TempDir dir_;
  std::unique_ptr<server::ServerApp> app_;
};

// The command field of `letter` followed by nothing.
std::string Command(char letter);

}  // namespace sn::test
