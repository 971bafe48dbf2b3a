#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/database.h"
#include "platform/folder_entries.h"
#include "server/calls/requester.h"
#include "server/calls/stored_call_rows.h"

namespace sn::server {

// A call is visible when the requester sees every call, or when any one of its extensions
// is allowed: by its rows in "calls" when the database is in use, else by the extension
// text of its file's trailer.
bool SeesRows(const CallScope& scope, const std::vector<StoredCallRow>& rows);
bool SeesFile(const CallScope& scope, const UniqueFd& file);

// "Records.mdb" of the settings.
std::string CallsDatabasePath(const GeneralSettings& settings);

// Runs `work` on the calls database for a request of `what`, inside one write transaction
// that is committed when `work` returns true. A database failure is logged with the peer
// and returns false; nothing of the transaction stays.
bool WithCallsDatabase(const TextLog& log, const Requester& requester, const std::string& peer,
                       const char* what, const std::function<bool(Database&)>& work);

}  // namespace sn::server
