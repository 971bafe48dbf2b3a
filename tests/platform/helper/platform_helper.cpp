// A small program the platform suite starts to see how real processes behave under the
// platform layers. The first argument picks what it does; files it writes tell the suite
// how far it got.
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/named_mutex.h"
#include "platform/service_host.h"
#include "platform/single_instance.h"

namespace {

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path + ".part");
  out << text;
  out.close();
  std::rename((path + ".part").c_str(), path.c_str());
}

[[noreturn]] void IdleForever() {
  for (;;) pause();
}

// Without arguments it stands in for the service: runs under a ServiceHost until stopped.
// SN_HELPER_READY_FILE, when set, is written once it answers signals, SN_HELPER_STOP_FILE in
// its ordered stop.
int Serve() {
  sn::ServiceHost host;
  return host.Run([&](std::stop_token) {
    if (const char* readyFile = std::getenv("SN_HELPER_READY_FILE")) WriteFile(readyFile, "ready");
    host.WaitForStopSignal();
    if (const char* stopFile = std::getenv("SN_HELPER_STOP_FILE")) WriteFile(stopFile, "stopped");
    return 0;
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Serve();
  const std::string mode = argv[1];
  if (mode == "host" && argc == 4) {  // host READY STOPPED
    sn::ServiceHost host;
    return host.Run([&](std::stop_token stop) {
      WriteFile(argv[2], "ready");
      host.WaitForStopSignal();
      WriteFile(argv[3], stop.stop_requested() ? "ordered stop" : "no stop");
      return 0;
    });
  }
  if (mode == "idle" && argc == 3) {  // idle READY: default signal handling
    WriteFile(argv[2], "ready");
    IdleForever();
  }
  if (mode == "ignore-term" && argc == 3) {  // ignore-term READY
    signal(SIGTERM, SIG_IGN);
    WriteFile(argv[2], "ready");
    IdleForever();
  }
  if (mode == "mutex" && argc == 5) {  // mutex LOCKS_FOLDER NAME READY: holds it until killed
    sn::NamedMutex mutex = sn::NamedMutex::MachineWide(argv[2], argv[3]);
    if (mutex.Lock() != sn::NamedMutex::Result::kLocked) return 4;
    WriteFile(argv[4], "ready");
    IdleForever();
  }
  if (mode == "single" && argc == 4) {  // single LOCK_FILE READY
    sn::SingleInstance instance;
    switch (instance.Acquire(argv[2])) {
      case sn::SingleInstance::Result::kAcquired:
        break;
      case sn::SingleInstance::Result::kAlreadyRunning:
        return 3;
      case sn::SingleInstance::Result::kFailed:
        return 4;
    }
    WriteFile(argv[3], "ready");
    IdleForever();
  }
  return 2;
}
