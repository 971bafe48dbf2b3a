#pragma once
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/system/log_file.h"
#include "server/live/listener_list.h"
#include "server/live/live_session.h"
#include "server/watchers/spool_changes.h"

namespace sn::server {

// The live-listening sessions, one per console host, each with its own target and tail; the
// `ListenerList` (what "s" and "j" stop) holds a record for each running one. A session that
// ends by itself (a failed send, a console gone) gives up its record, so the console can
// listen again at once.
class LiveListening {
 public:
  struct Options {
    uint16_t port = 5518;  // the consoles' port
    std::chrono::milliseconds connectTimeout{3000};
    std::chrono::milliseconds writeTimeout{4000};
  };

  LiveListening(ListenerList& listeners, SpoolChanges& changes, std::string tempDataDir,
                const TextLog* log, Options options);
  ~LiveListening();  // StopAll()

  // "l" from `host`: retargets its running session, or connects back, sends "e" and starts
  // one. A console whose listener cannot be reached gets nothing.
  void Listen(const std::string& host, const ListenTarget& target);
  void StopAll();
  // Sessions running now (for tests).
  size_t running();

 private:
  void Ended(LiveSession& session);
  void Reap();  // joins the sessions that ended; under mu_

  ListenerList& listeners_;
  SpoolChanges& changes_;
  const std::string dir_;
  const TextLog* log_;
  const Options options_;
  std::mutex mu_;
  std::map<std::string, std::unique_ptr<LiveSession>> sessions_;
  std::vector<std::unique_ptr<LiveSession>> ended_;
  bool stopped_ = false;
};

}  // namespace sn::server
