#include "manager/manager_app.h"

#include <sys/stat.h>

#include <condition_variable>
#include <mutex>

#include "manager/other_install_root.h"
#include "platform/single_instance.h"

namespace sn::manager {

ManagerApp::ManagerApp(std::string managerDir, Clock& clock, PartsMaker makeParts,
                       SpoolWatcherOptions spoolOptions)
    : managerDir_(std::move(managerDir)),
      clock_(clock),
      makeParts_(std::move(makeParts)),
      spoolOptions_(spoolOptions) {}

int ManagerApp::Run(std::stop_token stop) {
  const TextLog log(managerDir_ + "/" + kManagerLogFile, kManagerLogRetries, clock_);

  const std::string locks = managerDir_ + "/.locks";
  ::mkdir(locks.c_str(), 0770);  // shared with the named mutexes; may exist already
  SingleInstance instance;
  switch (instance.Acquire(locks + "/SNManager")) {
    case SingleInstance::Result::kAcquired:
      break;
    case SingleInstance::Result::kAlreadyRunning:
      log.Write("SNManager уже запущен; второй экземпляр завершён");
      return 1;
    case SingleInstance::Result::kFailed:
      log.Write("SNManager не запущен: нет доступа к папке " + locks);
      return 1;
  }

  SettingsCache settings;
  CallLists callLists;
  const ManagerShared shared{managerDir_, clock_, log, settings, callLists};
  ManagerParts parts = makeParts_(shared);
  JobHandler handler = parts.processRecording;
  if (!handler && parts.processor) handler = HandlerOf(*parts.processor);
  if (!handler || !parts.workers || !parts.readSettings) {
    log.Write("SNManager не запущен: не все его части собраны");
    return 1;
  }

  std::unique_ptr<Worker> watchdog = parts.startWatchdog ? parts.startWatchdog() : nullptr;
  WorkerControl workers(*parts.workers, callLists, log);
  SettingsThread settingsThread(managerDir_, settings, workers, log, parts.readSettings);
  SpoolWatcher spool(managerDir_, handler, log, clock_, spoolOptions_);

  std::string error;
  auto settingsWatch = WatchFolder(managerDir_, &error);
  if (!settingsWatch) log.Write("Папка SNManager не отслеживается: " + error);
  settingsThread.Start(std::move(settingsWatch));  // the first read is done on return
  if (const auto first = settings.Snapshot()) TellFoldersInOtherRoots(managerDir_, *first, log);
  if (parts.processor) parts.processor->AtStart();

  auto spoolWatch = WatchFolder(spool.tempDataDir(), &error);
  if (!spoolWatch) log.Write("Папка TempData не отслеживается: " + error);
  spool.Start(std::move(spoolWatch));
  if (onRunning_) onRunning_();

  {
    std::mutex mu;
    std::condition_variable_any cv;
    std::unique_lock lock(mu);
    cv.wait(lock, stop, [] { return false; });
  }

  spool.Stop();
  settingsThread.Stop();
  workers.StopAll();
  if (watchdog) {
    watchdog->Stop();
    watchdog.reset();
  }
  return 0;
}

}  // namespace sn::manager
