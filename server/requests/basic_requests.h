#pragma once
#include "server/requests/dispatcher.h"
#include "server/server_state.h"

namespace sn::server {

// "w": the manager's liveness probe, answered with the two fixed answers.
void ServeWatchdog(RequestContext& request);
// "s": ends the caller's live listening, when it listens; answers "1" either way.
void ServeStopListen(RequestContext& request, LiveParts& live);
// "j": the caller's console entry leaves the list; "ondata" is rewritten or deleted; its
// live listening, when it listens, ends.
void ServeConsoleLeave(RequestContext& request, ConsoleRegistry& consoles, LiveParts& live);

// Registers the three above.
void AddBasicRequests(Dispatcher& dispatcher, ConsoleRegistry& consoles, LiveParts& live);

}  // namespace sn::server
