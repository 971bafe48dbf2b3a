#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/system/log_file.h"
#include "server/pushes/console_list.h"

namespace sn::server {

// `PushToConsoles`: every event goes to each registered console's listener on its own
// connection (connect, the push's bytes, one acknowledgement byte within 4000 ms, close).
// Each console has its own ordered, bounded queue and delivery thread, so a dead or stalled
// console delays only itself. The receivers are taken from a snapshot of the console list;
// no lock is held while a socket is written or waited for.
class PushDelivery {
 public:
  using Millis = std::chrono::milliseconds;
  struct Options {
    uint16_t port = 5518;  // the consoles' port (ConsolePort() in the server)
    Millis connectTimeout{3000};
    Millis writeTimeout{4000};
    Millis ackTimeout{4000};  // `PushReadTimeout`
    size_t queueLimit = 256;  // events waiting per console; when full the oldest goes
  };
  // Takes the registered user name; true when that console receives the event.
  using UserFilter = std::function<bool(const std::string& userName)>;

  // `log` may be null.
  PushDelivery(ConsoleList& consoles, const TextLog* log, Options options);
  ~PushDelivery();  // Stop()
  PushDelivery(const PushDelivery&) = delete;
  PushDelivery& operator=(const PushDelivery&) = delete;

  // `bytes`: the whole push as it goes on the wire, its command field first. Returns at once.
  void Push(std::string bytes, const UserFilter& filter = {});
  // The consoles' port is also where back-connections go.
  const Options& options() const { return options_; }
  // Ends every delivery thread; events still queued are dropped.
  void Stop();
  // True when every queue is empty and no delivery is under way.
  bool Idle();

 private:
  class ConsoleQueue;
  using Event = std::shared_ptr<const std::string>;

  ConsoleList& consoles_;
  const TextLog* log_;
  const Options options_;
  std::mutex mu_;
  std::map<std::string, std::unique_ptr<ConsoleQueue>> queues_;
  // Queues of consoles that left: ended and joined away from Push, which never waits.
  std::vector<std::unique_ptr<ConsoleQueue>> retired_;
  bool stopped_ = false;
};

}  // namespace sn::server
