#pragma once
#include <functional>
#include <string>
#include <vector>

#include "common/protocol/query_results_push.h"
#include "common/recording/calls_schema.h"
#include "server/calls/call_query_request.h"
#include "server/pushes/answer_channel.h"
#include "support/temp_dir.h"

namespace sn::test {

// "Records.mdb" with its "calls" table in a temporary folder.
class CallsDb {
 public:
  CallsDb();
  std::string folder() const { return dir_.path(); }
  std::string path() const { return dir_ / "Records.mdb"; }

  void Insert(const std::vector<CallRow>& rows);
  // Every row in insertion order, to show that a query changed nothing.
  std::vector<CallRow> All();

 private:
  TempDir dir_;
};

// A row of `co` at "yyyymmdd" `date` and "hh:mm:ss" `time`.
CallRow Row(const std::string& co, const std::string& date, const std::string& time,
            const std::string& length, const std::string& ext, int64_t iext = kCallFirstRow);

// The fields an answer sends, each send kept apart. `onSend` runs before a send is taken;
// from `failAt` sends on, sending throws as a dead connection does.
struct CollectingChannel : server::AnswerChannel {
  void Send(std::string_view bytes) override;
  std::string Bytes() const;

  std::vector<std::string> sends;
  std::function<void(size_t index)> onSend;
  size_t failAt = SIZE_MAX;
};

// A database-mode answer (what follows "f" and "y") decoded by the console's own reader.
QueryResultsPush DecodeDatabaseAnswer(const std::string& bytes);

// The request of a period of whole days "dd.mm.yyyy", all lines and extensions.
QueryCallsRequest Days(const std::string& from, const std::string& to);
server::CallQuery Parsed(const QueryCallsRequest& request);

}  // namespace sn::test
