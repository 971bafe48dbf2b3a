#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

#include "platform/folder_watcher.h"
#include "platform/tcp_stream.h"
#include "server/live/recording_tail.h"
#include "server/watchers/spool_changes.h"

namespace sn::server {

// The line a console listens to: a recorder serial and the line as spool names write it.
struct ListenTarget {
  std::string serial;
  std::string line;
  bool operator==(const ListenTarget&) const = default;
};

// One console's live listening: on its back-connection (its "e" already sent) it streams the
// tail of the growing recording ("3") of its target line at every write of it, by its own
// tail rule. It ends when stopped, when a block cannot be sent, or when the console closes
// the connection; `onEnded` then runs on the session's thread.
class LiveSession {
 public:
  static constexpr std::chrono::milliseconds kHangUpCheck{200};

  LiveSession(std::string host, TcpStream back, ListenTarget target, std::string tempDataDir,
              SpoolChanges& changes, std::function<void(LiveSession&)> onEnded);
  ~LiveSession();  // stops and joins
  LiveSession(const LiveSession&) = delete;
  LiveSession& operator=(const LiveSession&) = delete;

  // Another line for the running stream; its next block is a first one.
  void Retarget(ListenTarget target);
  void RequestStop();
  // Stopped or no longer streaming: a new "l" needs a new session, since a retarget would be
  // lost in a stream that is about to end.
  bool ended() const { return ended_; }
  // Past `onEnded` too: it may be destroyed from any thread.
  bool done() const { return done_; }
  const std::string& host() const { return host_; }

 private:
  void OnChange(const FolderEvent& event);
  void Run(std::stop_token stop);
  // Sends the new tail of `name` when it is a recording of the target; false when sending failed.
  bool Stream(const std::string& name);
  bool StreamTargetOfListing();

  const std::string host_;
  TcpStream back_;
  const std::string dir_;
  SpoolChanges& changes_;
  const std::function<void(LiveSession&)> onEnded_;

  std::mutex mu_;
  std::condition_variable_any wake_;
  ListenTarget target_;              // under mu_
  bool retargeted_ = false;          // under mu_
  std::deque<std::string> written_;  // names written since the last wake-up, under mu_
  bool relist_ = false;              // the watch dropped notices, under mu_

  std::optional<RecordingTail> tail_;  // the session thread's own
  ListenTarget streaming_;             // the session thread's copy of the target
  std::atomic<bool> ended_{false};
  std::atomic<bool> done_{false};
  SpoolChanges::Id subscription_ = 0;
  std::jthread thread_;
};

}  // namespace sn::server
