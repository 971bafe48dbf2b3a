#include "server_rig.h"

#include <sys/stat.h>

#include "common/settings/settings_file.h"
#include "support/loopback.h"

namespace sn::test {

ServerRig::ServerRig() {
  ::mkdir(root().c_str(), 0755);
  ::mkdir(managerDir().c_str(), 0755);
  ::mkdir((managerDir() + "/TempData").c_str(), 0755);
  ::mkdir((root() + "SNHttpServer").c_str(), 0755);
  ::mkdir(autostartFolder().c_str(), 0755);
  WriteWholeFile(managerDir() + "/data", SerializeSettings(Users()));
  consolePort = UnusedPortOn({"127.0.0.2", "127.0.0.3", "127.0.0.4"});
}

ServerRig::~ServerRig() {
  if (app_) app_->Stop();
}

SettingsData ServerRig::Users() {
  SettingsData s;
  auto user = [](const char* name, bool active, bool settings) {
    UserData u;
    u.name = name;
    u.password = "x";
    u.active = active;
    u.settings = settings;
    return u;
  };
  s.users = {user("admin", true, false), user("ivan", true, true), user("petr", false, true),
             user("olga", true, false)};
  return s;
}

server::ServerApp& ServerRig::Make(Processes* processes) {
  server::ServerApp::Options o;
  o.installRoot = root();
  o.ownFolder = root() + "SNHttpServer";
  o.port = 0;
  o.consolePort = consolePort;
  o.limits = PasswordHashLimits::Minimum();
  o.processes = processes;
  o.service = &service;
  o.peerOwners = &peerOwners;
  o.registryFile = registryFile();
  o.autostartFolder = autostartFolder();
  o.listener.address = "127.0.0.1";
  o.listener.readTimeout = std::chrono::milliseconds(2000);
  o.timeouts = timeouts;
  o.pushes.ackTimeout = std::chrono::milliseconds(500);
  o.pushes.connectTimeout = std::chrono::milliseconds(500);
  app_ = std::make_unique<server::ServerApp>(o);
  return *app_;
}

server::ServerApp::StartResult ServerRig::Start() {
  if (!app_) Make();
  return app_->Start();
}

std::string ServerRig::Request(const std::string& from, const std::string& bytes) {
  return Exchange(from, port(), bytes);
}

std::string Command(char letter) {
  return std::string(1, letter) + std::string(1, '\0');
}

}  // namespace sn::test
