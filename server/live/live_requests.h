#pragma once
#include "server/live/live_listening.h"
#include "server/requests/dispatcher.h"

namespace sn::server {

// "l": the caller listens live to the target line (needs the on-line listening right); the
// audio goes out on the back-connection "e", nothing is answered on the request.
void AddLiveRequests(Dispatcher& dispatcher, LiveListening& live);

}  // namespace sn::server
