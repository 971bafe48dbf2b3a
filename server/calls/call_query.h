#pragma once
#include "server/calls/requester.h"
#include "server/requests/dispatcher.h"

namespace sn::server {

// The call query "d". Its reader reads the eight fields; a date or time without digits
// where they are read ends the request with no answer. The action copies the requester
// (CopyRequester), opens the back-connection to the console (BackConnection) and sends "f"
// and the mode that `useDb` chooses, then the database answer or the store scan. Nothing is
// sent on the request's own connection; no lock is held while the answer is sent.
RequestAction ReadCallQuery(RequestContext& request, const CallParts& parts);

}  // namespace sn::server
