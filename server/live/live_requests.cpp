#include "server/live/live_requests.h"

#include "common/protocol/live_and_watchdog.h"
#include "common/protocol/message_codec.h"
#include "common/settings/device_table.h"
#include "server/requests/request_failure.h"

namespace sn::server {
namespace {

RequestAction ReadListen(RequestContext& request, LiveListening& live) {
  const Decoded<ListenRequest> listen = Receive<ListenRequest>(request.connection);
  ThrowUnlessRead(listen);
  ListenTarget target{listen->serial, listen->line};
  if (!IsValidSerial(target.serial)) {
    // A serial no recorder can have names no recording: nothing to listen to.
    throw RequestFailure("Прослушивание отклонено: неверный серийный номер " + target.serial);
  }
  return [&live, target](RequestContext& r) { live.Listen(r.peer, target); };
}

}  // namespace

void AddLiveRequests(Dispatcher& dispatcher, LiveListening& live) {
  dispatcher.Add(ListenRequest::kLetter,
                 [&live](RequestContext& request) { return ReadListen(request, live); });
}

}  // namespace sn::server
