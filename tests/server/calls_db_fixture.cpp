#include "calls_db_fixture.h"

#include <gtest/gtest.h>

#include "common/protocol/message_codec.h"
#include "platform/database.h"
#include "platform/tcp_stream.h"
#include "support/call_rows.h"

namespace sn::test {

CallsDb::CallsDb() {
  Database db = Database::Create(path());
  CreateCallsTable(db);
}

void CallsDb::Insert(const std::vector<CallRow>& rows) {
  Database db = Database::Open(path());
  Transaction t(db);
  CallsTable table(db);
  for (const CallRow& row : rows) table.Insert(row);
  t.Commit();
}

std::vector<CallRow> CallsDb::All() {
  return AllCallRows(path());
}

CallRow Row(const std::string& co, const std::string& date, const std::string& time,
            const std::string& length, const std::string& ext, int64_t iext) {
  CallRow row;
  row.co = co;
  row.date = date;
  row.time = time;
  row.length = length;
  row.ext = ext;
  row.iext = iext;
  row.number = "incoming";
  row.callerId = "4951234567";
  return row;
}

void CollectingChannel::Send(std::string_view bytes) {
  if (onSend) onSend(sends.size());
  if (sends.size() >= failAt) throw TcpError(TcpError::Kind::kClosed, "connection closed");
  sends.emplace_back(bytes);
}

std::string CollectingChannel::Bytes() const {
  std::string all;
  for (const std::string& s : sends) all += s;
  return all;
}

QueryResultsPush DecodeDatabaseAnswer(const std::string& bytes) {
  FieldWriter mode;
  WriteQueryMode(mode, true);
  Decoded<QueryResultsPush> answer = Decode<QueryResultsPush>(mode.Take() + bytes);
  EXPECT_TRUE(answer.ok()) << answer.error().what;
  return answer.ok() ? answer.value() : QueryResultsPush{};
}

QueryCallsRequest Days(const std::string& from, const std::string& to) {
  QueryCallsRequest r;
  r.dateFrom = from;
  r.timeFrom = "00:00:00";
  r.dateTo = to;
  r.timeTo = "23:59:59";
  r.byLines = "0";
  r.byExt = "0";
  return r;
}

server::CallQuery Parsed(const QueryCallsRequest& request) {
  std::optional<server::CallQuery> query = server::ParseCallQuery(request);
  EXPECT_TRUE(query.has_value());
  return query.value_or(server::CallQuery{});
}

}  // namespace sn::test
