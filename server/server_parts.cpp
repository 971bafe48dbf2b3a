#include "server/server_parts.h"

#include "common/protocol/call_requests.h"
#include "server/basic_requests.h"
#include "server/call_query.h"
#include "server/call_statistics.h"
#include "server/cti_thread.h"
#include "server/data_thread.h"
#include "server/device_config.h"
#include "server/idle_learning.h"
#include "server/live_requests.h"
#include "server/login.h"
#include "server/record_operations.h"
#include "server/save_settings.h"
#include "server/thread_scan.h"
#include "server/user_admin.h"

namespace sn::server {

void AddRequestHandlers(Dispatcher& dispatcher) {
  AddBasicRequests(dispatcher);
  AddLogin(dispatcher);
  AddUserAdministration(dispatcher);
  AddSaveSettings(dispatcher);
  AddDeviceConfiguration(dispatcher);
  dispatcher.Add(QueryCallsRequest::kLetter, ReadCallQuery);
  AddLiveRequests(dispatcher);
  AddRecordOperations(dispatcher);
  dispatcher.Add(LearnIdlePatternRequest::kLetter, ReadLearnIdlePattern);
  dispatcher.Add(StatisticsRequest::kLetter, ReadStatistics);
}

std::vector<std::unique_ptr<ServerWorker>> StartWatchers(ServerState& state) {
  std::vector<std::unique_ptr<ServerWorker>> workers;
  for (auto start : {StartThreadScan, StartDataThread})
    if (std::unique_ptr<ServerWorker> worker = start(state)) workers.push_back(std::move(worker));
  return workers;
}

std::unique_ptr<ServerWorker> StartCtiMonitor(ServerState& state) {
  auto monitor = std::make_unique<CtiThread>(state);
  monitor->Start();
  return monitor;
}

}  // namespace sn::server
