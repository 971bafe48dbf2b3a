#pragma once
#include <memory>
#include <stop_token>
#include <string_view>
#include <thread>

#include "platform/folder_watcher.h"
#include "server/server_parts.h"
#include "server/server_state.h"

namespace sn::server {

// `DataThread`, the device-status thread: when the device tables in the manager's folder are
// written, every registered console gets "h" with the state of all recorders (unless no
// table holds one). One batch of changes is one push, whatever number of writes it reports;
// a batch the system had to drop (overflow) counts as a change.
class DataThread : public ServerWorker {
 public:
  DataThread(const ServerCommon& common, PushDelivery& pushes,
             std::unique_ptr<FolderWatcher> watcher);
  ~DataThread() override;

  // "VA", "VB" or "VC", exactly.
  static bool IsDeviceTableName(std::string_view name);

 private:
  void Watch(std::stop_token stop);
  void PushDeviceStatus();

  const ServerCommon& common_;
  PushDelivery& pushes_;
  std::unique_ptr<FolderWatcher> watcher_;
  std::jthread thread_;
};

// The device-status thread of `state`'s manager folder; null (logged) when it cannot be watched.
std::unique_ptr<ServerWorker> StartDataThread(ServerState& state);

}  // namespace sn::server
