#pragma once
#include <cstddef>
#include <string>

#include "server/calls/call_query_request.h"
#include "server/calls/call_scope.h"
#include "server/pushes/answer_channel.h"

namespace sn::server {

struct DatabaseModeOptions {
  size_t memoryRecords = 10000;  // records kept in memory before they go to a temporary file
  std::string spoolFolder;       // of that file; empty: the system's temporary folder
};

// What one database-mode answer did, for the log and the tests.
struct DatabaseModeOutcome {
  int64_t rows = 0;  // rows of the period
  size_t records = 0;
};

// The call query's database mode, everything after "f" and "y": the progress figures while
// the rows are walked, "y", and the records in blocks of 100. The rows come from one read
// snapshot of the database `dbPath` on a read-only connection, which ends before the first
// block is sent. Throws on a database failure, a bad row (BadCallRow) or a failed send: the
// answer then ends where it is.
DatabaseModeOutcome SendDatabaseAnswer(const std::string& dbPath, const CallQuery& query,
                                       const CallScope& scope, AnswerChannel& channel,
                                       const DatabaseModeOptions& options = {});

// The answer of a requester that sees nothing: "y", "0", "0".
void SendEmptyDatabaseAnswer(AnswerChannel& channel);

}  // namespace sn::server
