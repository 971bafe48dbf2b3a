#pragma once
#include <memory>
#include <vector>

#include "server/requests/dispatcher.h"
#include "server/server_state.h"

namespace sn::server {

// A thread of the data server that runs until the server ends (the spool watcher, the
// device-status thread, the CTI line monitor); its destructor ends and joins it.
class ServerWorker {
 public:
  virtual ~ServerWorker() = default;
};

// The parts later requests and threads plug into; the start-up calls them in its order.
// Every request handler is registered here, each given only the parts of `state` it uses.
void AddRequestHandlers(Dispatcher& dispatcher, ServerState& state);
// The watchers, started after the settings and languages are loaded.
std::vector<std::unique_ptr<ServerWorker>> StartWatchers(ServerState& state);
// The CTI line monitor, started; CtiMode keeps it while numberMode is 3. Called with dataLock
// held (a settings save entering CTI mode), so it must not take dataLock itself.
std::unique_ptr<ServerWorker> StartCtiMonitor(ServerState& state);

}  // namespace sn::server
