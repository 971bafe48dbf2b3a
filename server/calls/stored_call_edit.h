#pragma once
#include <functional>
#include <string_view>
#include <vector>

#include "server/calls/requester.h"
#include "server/calls/stored_call_key.h"
#include "server/calls/stored_call_rows.h"
#include "server/calls/trailer_edit.h"
#include "server/requests/dispatcher.h"

namespace sn::server {

using TrailerEditor = std::function<TrailerWrite(std::string_view trailer)>;
using RowsEditor = std::function<void(Database& db, const std::vector<StoredCallRow>& rows)>;

// "m" and "r" on one call the requester may see: when the database is in use, its rows are
// changed under dataLock in one transaction; then the trailer of its file. The two steps
// are independent: a missing file still changes the rows, a failing database still changes
// the file of a call the requester sees whole (a restricted user's calls are known only by
// their rows).
void EditStoredCall(RequestContext& request, const CallParts& parts, const StoredCallKey& key,
                    const char* what, const TrailerEditor& trailer, const RowsEditor& rows);

}  // namespace sn::server
