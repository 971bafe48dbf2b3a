#pragma once
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/folder_watcher.h"

namespace sn {

// A watcher fed by the test: each Push is one batch that one Wait returns.
class FakeFolderWatcher : public FolderWatcher {
 public:
  WaitResult Wait(std::vector<FolderEvent>& events) override;
  void Stop() override;

  void Push(std::vector<FolderEvent> batch);
  // The next Wait after the queued batches reports the watch as gone.
  void Fail();

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::vector<FolderEvent>> batches_;
  bool stopped_ = false;
  bool failed_ = false;
};

}  // namespace sn
