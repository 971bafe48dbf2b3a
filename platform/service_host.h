#pragma once
#include <functional>
#include <stop_token>
#include <thread>

namespace sn {

// Runs a service program in the foreground: SIGTERM and SIGINT (from systemd, the direct
// service control or a terminal) request its ordered stop through a stop token. The signal
// handler only wakes a watcher thread; the stop is requested from that thread. One host per
// process; the previous handlers come back when it ends. Make it first thing in main: a stop
// signal that comes before it has its default effect and ends the program at once.
class ServiceHost {
 public:
  ServiceHost();
  ~ServiceHost();
  ServiceHost(const ServiceHost&) = delete;
  ServiceHost& operator=(const ServiceHost&) = delete;

  // Runs `program` on the calling thread with the host's stop token; returns its exit status.
  int Run(const std::function<int(std::stop_token)>& program);
  std::stop_token StopToken() const { return stop_.get_token(); }
  // Blocks until a stop is requested.
  void WaitForStopSignal();
  // The same stop as a signal, from inside the program.
  void RequestStop() { stop_.request_stop(); }

 private:
  void Watch();

  std::stop_source stop_;
  int wakeFd_ = -1;
  std::thread watcher_;
};

}  // namespace sn
