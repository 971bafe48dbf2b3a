#include "server/server_parts.h"

#include "common/protocol/call_requests.h"
#include "server/basic_requests.h"
#include "server/call_query.h"
#include "server/device_config.h"
#include "server/login.h"
#include "server/save_settings.h"
#include "server/user_admin.h"

namespace sn::server {

void AddRequestHandlers(Dispatcher& dispatcher) {
  AddBasicRequests(dispatcher);
  AddLogin(dispatcher);
  AddUserAdministration(dispatcher);
  AddSaveSettings(dispatcher);
  AddDeviceConfiguration(dispatcher);
  dispatcher.Add(QueryCallsRequest::kLetter, ReadCallQuery);
}

std::vector<std::unique_ptr<ServerWorker>> StartWatchers(ServerState&) {
  return {};
}

std::unique_ptr<ServerWorker> StartCtiMonitor(ServerState&) {
  return nullptr;
}

}  // namespace sn::server
