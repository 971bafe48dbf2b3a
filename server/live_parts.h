#pragma once
#include <string>

#include "common/system/log_file.h"
#include "server/live/listener_list.h"
#include "server/live/live_listening.h"
#include "server/watchers/spool_changes.h"

namespace sn::server {

// Live listening: who listens to which channel (the listener list's own lock,
// `ListenerLock`), what the spool watcher sees for the live sessions, and the sessions.
struct LiveParts {
  LiveParts(const std::string& managerDir, const TextLog* log, LiveListening::Options options)
      : listening(listeners, spoolChanges, managerDir + "/TempData", log, options) {}

  ListenerList listeners;
  SpoolChanges spoolChanges;
  LiveListening listening;  // last: its sessions end before the lists they use go
};

}  // namespace sn::server
