#pragma once
#include "server/calls/call_query_request.h"
#include "server/calls/requester.h"
#include "server/pushes/answer_channel.h"
#include "server/server_state.h"

namespace sn::server {

// The call query's store scan mode (`useDb` off), everything after "f" and "n": batches of
// scanned records, then "no".
void SendStoreScanAnswer(const ServerCommon& common, const CallQuery& query,
                         const Requester& requester, AnswerChannel& channel);

}  // namespace sn::server
