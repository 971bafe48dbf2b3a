// SNManager: files the finished recordings of the spool; runs in the background until stopped.
#include "common/system/install_path.h"
#include "common/system/private_files.h"
#include "common/system/program_usage.h"
#include "manager/manager_app.h"
#include "platform/clock.h"
#include "platform/service_host.h"

namespace {

constexpr const char* kUsage =
    "Usage: SNManager [--help]\n"
    "\n"
    "The recording manager of the install root that holds it (the parent of its folder).\n"
    "SNService starts it; it runs in the background until SIGTERM or Ctrl-C. It files the\n"
    "finished recordings of SNManager/TempData with their numbers into the store VoiceData,\n"
    "enters them in the table \"calls\" of Records.mdb, deletes old recordings as the settings\n"
    "say, and writes SNManager/SNManager.log when it has something to report.\n"
    "\n"
    "Exit status: 0 stopped, 1 another SNManager runs on this root or it cannot start, 2 wrong\n"
    "usage.\n";

}  // namespace

int main(int argc, char** argv) {
  sn::UsePrivateFileModes();  // before any file is made
  if (const auto status = sn::CheckNoArguments(argc, argv, "SNManager", kUsage)) return *status;
  sn::ServiceHost host;  // before any work: a stop signal from now on ends the program in order
  const std::string managerDir = sn::BuildInstallPath("SNManager");
  return host.Run([&](std::stop_token stop) {
    sn::manager::ManagerApp app(managerDir, sn::SystemClock(), sn::manager::MakeManagerParts);
    return app.Run(stop);
  });
}
