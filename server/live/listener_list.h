#pragma once
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace sn::server {

// The consoles listening live (`ListenerList` under `ListenerLock`): at most one record per
// console host. `stop` wakes that console's stream, which then finds its record gone.
class ListenerList {
 public:
  struct Online {
    std::string host;
    std::function<void()> stop;
  };

  // False when the host has a record already.
  bool Add(Online online);
  // Removes the host's record and wakes its stream while the lock is held, so the stream
  // sees its record gone only after it was woken. False when the host had none.
  bool StopAndRemove(const std::string& host);

 private:
  std::mutex lock_;  // `ListenerLock`
  std::vector<Online> online_;
};

}  // namespace sn::server
