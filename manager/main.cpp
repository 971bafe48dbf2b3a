// SNManager: files the finished recordings of the spool; runs in the background until stopped.
#include "common/install_path.h"
#include "manager/manager_app.h"
#include "platform/clock.h"
#include "platform/service_host.h"

int main() {
  sn::ServiceHost host;  // first: a stop signal from now on ends the program in order
  const std::string managerDir = sn::BuildInstallPath("SNManager");
  return host.Run([&](std::stop_token stop) {
    sn::manager::ManagerApp app(managerDir, sn::SystemClock(), sn::manager::MakeManagerParts);
    return app.Run(stop);
  });
}
