#include "platform/fake_folder_watcher.h"

namespace sn {

FolderWatcher::WaitResult FakeFolderWatcher::Wait(std::vector<FolderEvent>& events) {
  events.clear();
  std::unique_lock lock(mu_);
  cv_.wait(lock, [this] { return stopped_ || failed_ || !batches_.empty(); });
  if (stopped_) return WaitResult::kStopped;
  if (batches_.empty()) return WaitResult::kFailed;
  events = std::move(batches_.front());
  batches_.pop_front();
  return WaitResult::kEvents;
}

void FakeFolderWatcher::Stop() {
  std::lock_guard lock(mu_);
  stopped_ = true;
  cv_.notify_all();
}

void FakeFolderWatcher::Push(std::vector<FolderEvent> batch) {
  std::lock_guard lock(mu_);
  batches_.push_back(std::move(batch));
  cv_.notify_all();
}

void FakeFolderWatcher::Fail() {
  std::lock_guard lock(mu_);
  failed_ = true;
  cv_.notify_all();
}

}  // namespace sn
