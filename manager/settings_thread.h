#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>

#include "common/system/log_file.h"
#include "manager/manager_state.h"
#include "manager/worker_control.h"
#include "platform/folder_watcher.h"

namespace sn::manager {

// One reading of the settings file "data".
struct SettingsRead {
  enum class Status {
    kOk,
    kMissing,  // no file, or it cannot be opened
    kDamaged,  // it cannot be read whole: truncated or inconsistent
  };
  Status status = Status::kMissing;
  ManagerSettings settings;  // meaningful only for kOk
  std::string error;         // what went wrong, for the log
};
using SettingsReader = std::function<SettingsRead(const std::string& path)>;

// The settings thread (`GetDataTh`): reads "data" at start and whenever it changes in the
// manager's folder (written and closed, or renamed into place, as the data server replaces
// it), fills the settings cache and sets the workers to match. A read that does not give the
// whole file changes nothing, workers included, and is logged.
class SettingsThread {
 public:
  SettingsThread(std::string managerDir, SettingsCache& cache, WorkerControl& workers,
                 const TextLog& log, SettingsReader reader);
  ~SettingsThread();
  SettingsThread(const SettingsThread&) = delete;
  SettingsThread& operator=(const SettingsThread&) = delete;

  // Reads the settings once, then watches with `watcher` (already watching the manager's
  // folder; null when it cannot be watched: the first read stays in force) on a thread of its
  // own. Returns when the first read is done.
  void Start(std::unique_ptr<FolderWatcher> watcher);
  // Ends the watch and waits for a read under way.
  void Stop();

  // One read and adjustment (`ReadSettings`); false when nothing changed for a fault.
  bool ReadSettings();

  std::string settingsPath() const { return managerDir_ + "/data"; }
  // Reads finished so far, whatever their outcome.
  int readsDone() const { return readsDone_.load(); }

 private:
  void OnEvent(const FolderEvent& event);

  std::string managerDir_;
  SettingsCache& cache_;
  WorkerControl& workers_;
  const TextLog& log_;
  SettingsReader reader_;
  std::unique_ptr<FolderWatcher> watcher_;
  std::atomic<int> readsDone_{0};
  std::jthread watch_;
};

// Whether a notice of the manager's folder calls for a new read: the file named exactly
// "data" written or renamed into place, or lost notices.
bool IsSettingsChange(const FolderEvent& event);

}  // namespace sn::manager
