#include "server/calls/database_mode.h"

#include <algorithm>

#include "common/protocol/query_results_push.h"
#include "common/recording/calls_period_query.h"
#include "platform/database.h"
#include "server/calls/call_list_walk.h"
#include "server/calls/record_spool.h"

namespace sn::server {

namespace {

// "y", nBlocks, the full blocks, rest, the last block: each field its own send, each block
// read back from the spool alone.
void SendBlocks(RecordSpool& spool, AnswerChannel& channel) {
  FieldWriter w;
  const size_t n = spool.Count();
  const size_t full = n / kCallListBlockRecords;
  const size_t rest = n % kCallListBlockRecords;
  w.Text("y", 10);
  SendFields(channel, w);
  w.Number(static_cast<int64_t>(full), 10);
  SendFields(channel, w);
  for (size_t i = 0; i < full; ++i) {
    w.RawField(spool.Read(i * kCallListBlockRecords, kCallListBlockRecords), kCallListBlockSize);
    SendFields(channel, w);
  }
  w.Number(static_cast<int64_t>(rest), 10);
  SendFields(channel, w);
  if (rest == 0) return;
  w.RawField(spool.Read(full * kCallListBlockRecords, rest), kCallListBlockSize);
  SendFields(channel, w);
}

}  // namespace

DatabaseModeOutcome SendDatabaseAnswer(const std::string& dbPath, const CallQuery& query,
                                       const CallScope& scope, AnswerChannel& channel,
                                       const DatabaseModeOptions& options) {
  DatabaseModeOutcome outcome;
  RecordSpool spool(options.memoryRecords, options.spoolFolder);
  {
    Database db = Database::OpenReadOnly(dbPath);
    CallsPeriodQuery rows(db, query.period);
    outcome.rows = rows.Count();
    CallListWalk walk(query, scope);
    CallRow row;
    int64_t done = 0;
    int lastPercent = 0;
    FieldWriter w;
    while (rows.Next(row)) {
      if (const auto record = walk.Row(row)) spool.Append(*record);
      ++done;
      // Whole percent, cut toward zero, sent only when it changes: never "0", at most 100.
      const int percent = static_cast<int>(done * 100 / std::max(outcome.rows, done));
      if (percent != lastPercent) {
        WriteQueryProgress(w, percent);
        SendFields(channel, w);
        lastPercent = percent;
      }
    }
    rows.Finish();
  }
  outcome.records = spool.Count();
  SendBlocks(spool, channel);
  return outcome;
}

void SendEmptyDatabaseAnswer(AnswerChannel& channel) {
  RecordSpool none(0);
  SendBlocks(none, channel);
}

}  // namespace sn::server
