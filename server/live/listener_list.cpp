#include "server/live/listener_list.h"

#include <algorithm>

namespace sn::server {

bool ListenerList::Add(Online online) {
  std::lock_guard lock(lock_);
  for (const Online& o : online_)
    if (o.host == online.host) return false;
  online_.push_back(std::move(online));
  return true;
}

bool ListenerList::StopAndRemove(const std::string& host) {
  std::lock_guard lock(lock_);
  const auto it =
      std::find_if(online_.begin(), online_.end(), [&](const Online& o) { return o.host == host; });
  if (it == online_.end()) return false;
  const std::function<void()> stop = std::move(it->stop);
  online_.erase(it);
  if (stop) stop();  // sets an event only; never a socket
  return true;
}

}  // namespace sn::server
