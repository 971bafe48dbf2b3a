#include "server/server_parts.h"

#include "common/protocol/call_requests.h"
#include "server/basic_requests.h"
#include "server/call_query.h"
#include "server/data_thread.h"
#include "server/live_requests.h"
#include "server/thread_scan.h"

namespace sn::server {

void AddRequestHandlers(Dispatcher& dispatcher) {
  AddBasicRequests(dispatcher);
  dispatcher.Add(QueryCallsRequest::kLetter, ReadCallQuery);
  AddLiveRequests(dispatcher);
}

std::vector<std::unique_ptr<ServerWorker>> StartWatchers(ServerState& state) {
  std::vector<std::unique_ptr<ServerWorker>> workers;
  for (auto start : {StartThreadScan, StartDataThread})
    if (std::unique_ptr<ServerWorker> worker = start(state)) workers.push_back(std::move(worker));
  return workers;
}

std::unique_ptr<ServerWorker> StartCtiMonitor(ServerState&) {
  return nullptr;
}

}  // namespace sn::server
