#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>

#include "common/protocol/server_probe.h"
#include "platform/clock.h"

namespace sn::manager {

// One liveness exchange with the data server.
class ServerProbe {
 public:
  virtual ~ServerProbe() = default;
  // True when the server answered as expected.
  virtual bool Answered() = 0;
};

// The probe "w" over TCP: name, first answer, password, second answer, each read bounded.
class TcpServerProbe : public ServerProbe {
 public:
  using Millis = std::chrono::milliseconds;
  struct Options {
    std::string host = "127.0.0.1";
    uint16_t port = kDataServerPort;  // the environment's port when made by Defaults()
    Millis connectTimeout{3000};      // a server that does not accept is not waited for long
    Millis readTimeout{3000};         // `WatchdogReadTimeout`
  };
  static Options Defaults();

  explicit TcpServerProbe(Options options = Defaults()) : options_(std::move(options)) {}
  bool Answered() override;

 private:
  Options options_;
};

struct WatchdogSchedule {
  Clock::Duration firstProbe = std::chrono::seconds(100);
  Clock::Duration interval = std::chrono::seconds(20);  // `WatchdogInterval`
  Clock::Duration beforeLog = std::chrono::seconds(1);  // between the marker and the log line
};

// The data-server watchdog: probes the data server on its schedule and, when a probe fails,
// creates the marker "restart" in the manager folder and writes " Перезапуск SNHttp.exe" to
// "SNService.log". It restarts nothing itself.
class HttpMonTh {
 public:
  static constexpr const char* kMarkerName = "restart";
  static constexpr const char* kLogText = "Перезапуск SNHttp.exe";

  // probe: the TCP probe of the data server when null.
  explicit HttpMonTh(std::string managerDir, Clock& clock = SystemClock(),
                     WatchdogSchedule schedule = {}, std::unique_ptr<ServerProbe> probe = nullptr);
  ~HttpMonTh();  // stops and joins
  HttpMonTh(const HttpMonTh&) = delete;
  HttpMonTh& operator=(const HttpMonTh&) = delete;

  void Start();
  void Stop();

  // The thread's body: first wait, then probe and wait, until `stop`.
  void Run(std::stop_token stop);
  // One probe with what follows a failure; true when the server answered.
  bool ProbeOnce(std::stop_token stop = {});
  // Appends one line to "SNService.log" with the service log's retries.
  void AppendServiceLog(const std::string& text);

 private:
  void CreateMarker() const;

  const std::string managerDir_;
  Clock& clock_;
  const WatchdogSchedule schedule_;
  std::unique_ptr<ServerProbe> probe_;
  std::jthread thread_;
};

}  // namespace sn::manager
