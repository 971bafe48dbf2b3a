#pragma once
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/clock.h"
#include "platform/processes.h"
#include "server/cti/cti_connector.h"
#include "server/server_parts.h"
#include "server/server_state.h"

namespace sn::server {

// The data server's CTI components, which live while numberMode is 3: the line monitor and
// the outside connector, started and ended together. Never two of either.
class CtiMode {
 public:
  static constexpr int32_t kCtiNumberMode = 3;

  // `startMonitor` starts the line monitor (StartCtiMonitor); it must not take dataLock.
  using MonitorStart = std::function<std::unique_ptr<ServerWorker>()>;
  CtiMode(const ServerCommon& common, MonitorStart startMonitor, Processes& processes,
          Clock::Duration grace = std::chrono::seconds(5));
  // Ends the monitor; a connector still running is left to the service's stop, and the next
  // start of the server ends it before starting its own.
  ~CtiMode();

  // The numberMode the server now runs with (at start-up, after a settings save): 3 starts
  // the monitor and the connector unless CTI mode is on already; any other value ends both,
  // the monitor also when no connector is kept. May wait up to the grace time for the
  // connector to end; a settings save calls it under dataLock so that saves apply in order.
  void Apply(int32_t numberMode);
  // The server's own stop: the monitor ends, the connector is left as the destructor says.
  void EndMonitor();

  bool active() const;
  pid_t connectorPid() const;

 private:
  const MonitorStart startMonitor_;
  mutable std::mutex mu_;
  std::unique_ptr<ServerWorker> monitor_;
  CtiConnector connector_;
  bool active_ = false;
};

}  // namespace sn::server
