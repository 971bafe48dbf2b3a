#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/database.h"
#include "server/calls/call_scope.h"
#include "server/calls/stored_call_key.h"

namespace sn::server {

struct StoredCallRow {
  int64_t rowid = 0;
  std::string ext;
};

// The rows of "calls" that a request on one stored call acts on: every row with the key's
// CO, DATE and TIME, and for each first row (IEXT 0) among them the further legs (IEXT 2)
// of its line that the call query joins to it: those after it and before the line's next
// first row, in the query's order (DATE, TIME, IEXT, rowid).
std::vector<StoredCallRow> RowsOfStoredCall(Database& db, const StoredCallKey& key);

// Runs `sql` once per row, its ?1 the row's rowid; `bind` binds the other values.
void RunPerRow(Database& db, std::string_view sql, const std::vector<StoredCallRow>& rows,
               const std::function<void(Statement&)>& bind = {});

// Whether the user may see a call with these rows: any one of their extensions is enough.
bool SeesAnyRow(const CallScope& scope, const std::vector<StoredCallRow>& rows);

}  // namespace sn::server
