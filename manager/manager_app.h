#pragma once
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "common/system/log_file.h"
#include "manager/manager_state.h"
#include "manager/settings_thread.h"
#include "manager/spool_watcher.h"
#include "manager/worker_control.h"
#include "platform/clock.h"

namespace sn::manager {

// The state the manager's threads share, made before any of them starts.
struct ManagerShared {
  std::string managerDir;
  Clock& clock;
  const TextLog& log;  // "SNManager.log"
  SettingsCache& settings;
  CallLists& callLists;
};

// The pieces that do the manager's work, made from the shared state.
struct ManagerParts {
  SettingsReader readSettings;
  std::unique_ptr<WorkerFactory> workers;  // call accounting, CTI, retention
  // The data-server watchdog, run for the life of the program; may be empty.
  std::function<std::unique_ptr<Worker>()> startWatchdog;
  std::unique_ptr<RecordingProcessor> processor;
  // How a recording is handed over; empty: to `processor`, every job counting as done.
  JobHandler processRecording;
};
using PartsMaker = std::function<ManagerParts(const ManagerShared&)>;

// The pieces of the real program (manager_parts.cpp).
ManagerParts MakeManagerParts(const ManagerShared& shared);

constexpr const char* kManagerLogFile = "SNManager.log";
constexpr int kManagerLogRetries = 20;

// `SNManager`: a background program with no window. One instance per install root; it starts
// the watchdog, reads the settings (starting the workers they ask for), and only then watches
// the spool; a stop request ends the spool watcher (jobs under way finish), the settings
// thread, the workers and the watchdog, in that order, each waited for.
class ManagerApp {
 public:
  ManagerApp(std::string managerDir, Clock& clock, PartsMaker makeParts,
             SpoolWatcherOptions spoolOptions = {});

  // Runs until `stop` is requested; 0 after a clean stop, 1 when another instance runs or
  // the program cannot start.
  int Run(std::stop_token stop);

  // Called once the spool watcher has started (tests wait on it).
  void SetOnRunning(std::function<void()> onRunning) { onRunning_ = std::move(onRunning); }

 private:
  std::string managerDir_;
  Clock& clock_;
  PartsMaker makeParts_;
  SpoolWatcherOptions spoolOptions_;
  std::function<void()> onRunning_;
};

}  // namespace sn::manager
