#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

#include "platform/folder_watcher.h"

namespace sn::server {

// What the spool watcher sees in TempData, handed on to whoever follows the recordings (the
// live-listening sessions), so that one watch serves them all. A subscriber's callback runs
// on the watcher's thread and must return at once.
class SpoolChanges {
 public:
  using Callback = std::function<void(const FolderEvent&)>;
  using Id = uint64_t;

  Id Subscribe(Callback callback);
  // After it returns, the callback is not running and is never called again.
  void Unsubscribe(Id id);
  void Publish(const FolderEvent& event);

 private:
  std::mutex mu_;
  std::map<Id, Callback> subscribers_;
  Id next_ = 1;
};

}  // namespace sn::server
