#include "server/requests/basic_requests.h"

#include "common/protocol/live_and_watchdog.h"
#include "common/protocol/message_codec.h"
#include "common/protocol/server_probe.h"

namespace sn::server {
namespace {

template <class M>
void Reply(TcpStream& connection, const M& message) {
  const std::string bytes = Encode(message);
  connection.WriteAll(bytes.data(), bytes.size());
}

// Reads a message's fields; a short or malformed one ends the request.
template <class M>
void Read(TcpStream& connection) {
  StreamSource source(connection);
  if (!Decode<M>(source).ok()) throw TcpError(TcpError::Kind::kClosed, "malformed request");
}

}  // namespace

void ServeWatchdog(RequestContext& request) {
  Read<WatchdogName>(request.connection);  // not examined
  Reply(request.connection, WatchdogAnswer{kWatchdogFirstAnswer});
  Read<WatchdogPassword>(request.connection);
  Reply(request.connection, WatchdogAnswer{kWatchdogSecondAnswer});
}

void ServeStopListen(RequestContext& request, LiveParts& live) {
  live.listeners.StopAndRemove(request.peer);
  Reply(request.connection, StopListenReply{});
}

void ServeConsoleLeave(RequestContext& request, ConsoleRegistry& consoles, LiveParts& live) {
  consoles.list.Remove(request.peer);
  // A console that leaves listens no more.
  live.listeners.StopAndRemove(request.peer);
}

void AddBasicRequests(Dispatcher& dispatcher, ConsoleRegistry& consoles, LiveParts& live) {
  dispatcher.AddHandler(WatchdogName::kLetter, ServeWatchdog);
  dispatcher.AddHandler(StopListenRequest::kLetter,
                        [&live](RequestContext& r) { ServeStopListen(r, live); });
  dispatcher.AddHandler(ConsoleLeaveRequest::kLetter, [&consoles, &live](RequestContext& r) {
    ServeConsoleLeave(r, consoles, live);
  });
}

}  // namespace sn::server
