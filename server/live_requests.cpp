#include "server/live_requests.h"

#include "common/protocol/live_and_watchdog.h"
#include "common/protocol/message_codec.h"
#include "common/settings/device_table.h"

namespace sn::server {
namespace {

RequestAction ReadListen(RequestContext& request) {
  const Decoded<ListenRequest> listen = Receive<ListenRequest>(request.connection);
  if (!listen.ok()) return {};
  ListenTarget target{listen->serial, listen->line};
  if (!IsValidSerial(target.serial)) {
    // A serial no recorder can have names no recording: nothing to listen to.
    request.state.log.Write("Прослушивание отклонено: неверный серийный номер " + target.serial);
    return {};
  }
  return [target](RequestContext& r) { r.state.live.Listen(r.peer, target); };
}

}  // namespace

void AddLiveRequests(Dispatcher& dispatcher) {
  dispatcher.Add(ListenRequest::kLetter, ReadListen);
}

}  // namespace sn::server
