#pragma once
#include <chrono>
#include <memory>
#include <string>

#include "common/recording/cti_event_folder.h"
#include "common/recording/cti_legs.h"
#include "platform/clock.h"
#include "platform/folder_watcher.h"
#include "server/server_parts.h"
#include "server/server_state.h"

namespace sn::server {

// The CTI line monitor: follows the connector's event files in the data server's own folder
// with the manager's leg bookkeeping, keeps the line table and pushes "c" to the consoles.
class CtiThread : public ServerWorker, private CtiLegSink {
 public:
  // `LineTableLock`'s longest wait.
  static constexpr std::chrono::milliseconds kLockWait{5000};

  CtiThread(const ServerCommon& common, CtiLines& lines, PushDelivery& pushes,
            Clock& clock = SystemClock());
  ~CtiThread() override;  // Stop()

  // Watches the folder on a thread of its own; `watcher` replaces the folder's own watch.
  void Start(std::unique_ptr<FolderWatcher> watcher = nullptr);
  void Stop();

  // Applies one event as read from a file.
  void Apply(const CtiEvent& event);
  // A line found in a call: its table row, then (without the lock) the push.
  void NotifyLineState(const CtiLineCall& call);

  const CtiLegBook& book() const { return book_; }

 private:
  void RegisterCall(const CtiLineCall& call) override { NotifyLineState(call); }
  void PartyLeft(const std::string& party) override;

  const ServerCommon& common_;
  CtiLines& lines_;
  PushDelivery& pushes_;
  CtiLegBook book_;
  CtiEventFolder events_;  // last: its thread ends before the rest goes
};

}  // namespace sn::server
