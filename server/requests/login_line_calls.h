#pragma once
#include <vector>

#include "common/protocol/login_messages.h"
#include "server/server_state.h"

namespace sn::server {

// The call part of the login's line records: each line whose name a row of the CTI line
// table names gets that row's number, extension and direction (a 146-byte record); the
// others get none. Takes the table's lock once for all of them; when it stays busy past its
// 5000 ms every line is reported without a call.
void AddLineCalls(CtiLines& cti, const TextLog& log, std::vector<LineStatusRecord>& lines);

}  // namespace sn::server
