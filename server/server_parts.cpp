#include "server/server_parts.h"

#include "common/protocol/call_requests.h"
#include "server/basic_requests.h"
#include "server/call_query.h"
#include "server/cti_thread.h"

namespace sn::server {

void AddRequestHandlers(Dispatcher& dispatcher) {
  AddBasicRequests(dispatcher);
  dispatcher.Add(QueryCallsRequest::kLetter, ReadCallQuery);
}

std::vector<std::unique_ptr<ServerWorker>> StartWatchers(ServerState&) {
  return {};
}

std::unique_ptr<ServerWorker> StartCtiMonitor(ServerState& state) {
  auto monitor = std::make_unique<CtiThread>(state);
  monitor->Start();
  return monitor;
}

}  // namespace sn::server
