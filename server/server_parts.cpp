#include "server/server_parts.h"

#include "common/protocol/call_requests.h"
#include "server/calls/call_query.h"
#include "server/calls/call_statistics.h"
#include "server/calls/record_operations.h"
#include "server/cti/cti_thread.h"
#include "server/live/live_requests.h"
#include "server/requests/basic_requests.h"
#include "server/requests/device_config.h"
#include "server/requests/idle_learning.h"
#include "server/requests/login.h"
#include "server/requests/save_settings.h"
#include "server/requests/user_admin.h"
#include "server/watchers/data_thread.h"
#include "server/watchers/thread_scan.h"

namespace sn::server {

void AddRequestHandlers(Dispatcher& dispatcher, ServerState& state) {
  const CallParts calls{state, state.data, state.consoles};
  AddBasicRequests(dispatcher, state.consoles, state.live);
  AddLogin(dispatcher, {state, state.data, state.consoles, state.lines});
  AddUserAdministration(dispatcher, state.data);
  AddSaveSettings(dispatcher, {state, state.data, state.switchCti});
  AddDeviceConfiguration(dispatcher, state.paths.managerDir);
  dispatcher.Add(QueryCallsRequest::kLetter, ReadCallQuery, calls);
  AddLiveRequests(dispatcher, state.live.listening);
  AddRecordOperations(dispatcher, calls);
  dispatcher.Add(LearnIdlePatternRequest::kLetter, ReadLearnIdlePattern,
                 LearningParts{state, state.consoles.learning});
  dispatcher.Add(StatisticsRequest::kLetter, ReadStatistics, calls);
}

std::vector<std::unique_ptr<ServerWorker>> StartWatchers(ServerState& state) {
  std::vector<std::unique_ptr<ServerWorker>> workers;
  for (auto start : {StartThreadScan, StartDataThread})
    if (std::unique_ptr<ServerWorker> worker = start(state)) workers.push_back(std::move(worker));
  return workers;
}

std::unique_ptr<ServerWorker> StartCtiMonitor(ServerState& state) {
  auto monitor = std::make_unique<CtiThread>(state, state.lines, state.consoles.pushes);
  monitor->Start();
  return monitor;
}

}  // namespace sn::server
