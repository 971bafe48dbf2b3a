#include "server/basic_requests.h"

#include "common/fixed_width_field.h"
#include "common/server_probe.h"

namespace sn::server {

void ServeWatchdog(RequestContext& request) {
  ReceiveField(request.connection, kProbeNameWidth);  // not examined
  SendField(request.connection, kWatchdogFirstAnswer, kWatchdogAnswerWidth);
  ReceiveField(request.connection, kProbePasswordWidth);
  SendField(request.connection, kWatchdogSecondAnswer, kWatchdogAnswerWidth);
}

void ServeStopListen(RequestContext& request) {
  request.state.listeners.StopAndRemove(request.peer);
  SendField(request.connection, "1", 1);
}

void ServeConsoleLeave(RequestContext& request) {
  request.state.consoles.Remove(request.peer);
}

void AddBasicRequests(Dispatcher& dispatcher) {
  dispatcher.AddHandler('w', ServeWatchdog);
  dispatcher.AddHandler('s', ServeStopListen);
  dispatcher.AddHandler('j', ServeConsoleLeave);
}

}  // namespace sn::server
