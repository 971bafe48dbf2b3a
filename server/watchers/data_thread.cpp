#include "server/watchers/data_thread.h"

#include <algorithm>

#include "common/protocol/message_codec.h"
#include "server/watchers/device_status.h"

namespace sn::server {
namespace {

bool IsTableChange(const FolderEvent& e) {
  if (e.kind == FolderEventKind::kOverflow) return true;
  if (e.isFolder) return false;
  // Tables are written in place; a table put there whole arrives by a rename.
  return (e.kind == FolderEventKind::kModified || e.kind == FolderEventKind::kRenamedTo) &&
         DataThread::IsDeviceTableName(e.name);
}

}  // namespace

DataThread::DataThread(const ServerCommon& common, PushDelivery& pushes,
                       std::unique_ptr<FolderWatcher> watcher)
    : common_(common), pushes_(pushes), watcher_(std::move(watcher)) {
  thread_ = std::jthread([this](std::stop_token stop) { Watch(stop); });
}

DataThread::~DataThread() {
  watcher_->Stop();
  thread_ = {};
}

bool DataThread::IsDeviceTableName(std::string_view name) {
  return name == "VA" || name == "VB" || name == "VC";
}

void DataThread::Watch(std::stop_token stop) {
  std::vector<FolderEvent> events;
  while (!stop.stop_requested()) {
    const FolderWatcher::WaitResult r = watcher_->Wait(events);
    if (r == FolderWatcher::WaitResult::kStopped) return;
    if (r == FolderWatcher::WaitResult::kFailed) {
      common_.log.Write("Папка " + common_.paths.managerDir + " больше не отслеживается");
      return;
    }
    if (std::any_of(events.begin(), events.end(), IsTableChange)) PushDeviceStatus();
  }
}

void DataThread::PushDeviceStatus() {
  const DeviceStatusPush push = ReadDeviceStatus(common_.paths.managerDir);
  if (IsEmpty(push)) return;
  pushes_.Push(EncodeMessage(push));
}

std::unique_ptr<ServerWorker> StartDataThread(ServerState& state) {
  std::string error;
  std::unique_ptr<FolderWatcher> watcher = WatchFolder(state.paths.managerDir, &error);
  if (!watcher) {
    state.log.Write("Папка " + state.paths.managerDir + " не отслеживается: " + error);
    return nullptr;
  }
  return std::make_unique<DataThread>(state, state.consoles.pushes, std::move(watcher));
}

}  // namespace sn::server
