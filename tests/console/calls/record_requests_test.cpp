#include "console/calls/record_requests.h"

#include <gtest/gtest.h>

#include "common/protocol/message_codec.h"
#include "fake_data_server.h"
#include "login_reply_fixture.h"

namespace sn::console {
namespace {

using test::FakeDataServer;
using test::Field;

const std::chrono::milliseconds kTimeout{2000};

CallRow Call(std::string line, std::string date, std::string time, std::string comment = {}) {
  return MakeCallRow(line, date, time, "00:00:10", "101", "5550101", "", 0, comment);
}

std::string Command(char letter) {
  return std::string(1, letter) + '\0';
}

// Sends the message through a real connection and returns what the fake server read.
template <class M>
std::string Captured(const M& message) {
  FakeDataServer server;
  server.On(M::kLetter, FakeDataServer::Script{});
  EXPECT_EQ(SendOneWay("127.0.0.1", server.port(), EncodeMessage(message), kTimeout), "");
  EXPECT_TRUE(server.WaitForRequests(M::kLetter, 1));
  const auto got = server.RequestsOf(M::kLetter);
  return got.empty() ? std::string() : got[0].bytes;
}

TEST(RecordRequests, QueryCarriesThePeriodListsAndFlags) {
  QuerySelection s;
  s.fromDate = "05.03.2026";
  s.fromTime = "9:05:00";  // a 7-character time gets its leading zero
  s.toDate = "06.03.2026";
  s.toTime = "23:59:59";
  s.byLines = false;
  s.linesText = "  Линия 1;Линия 2 ";  // sent trimmed even when the box is off
  s.byExtensions = true;
  s.extensionsText = "101-103";
  const std::string expected = Command('d') + Field("05.03.2026", 30) + Field("09:05:00", 30) +
                               Field("06.03.2026", 30) + Field("23:59:59", 30) + Field("0", 1) +
                               Field("Линия 1;Линия 2", 500) + Field("1", 1) +
                               Field("101-103", 500);
  EXPECT_EQ(Captured(QueryRequestOf(s)), expected);

  const QueryState q = QueryStateOf(s, QueryRequestOf(s), {});
  EXPECT_EQ(q.from, 20260305090500);
  EXPECT_EQ(q.to, 20260306235959);
  EXPECT_TRUE(q.pending);
  EXPECT_EQ(q.linesText, s.linesText);  // kept as typed for the next dialog

  QuerySelection open;
  open.fromOn = open.toOn = false;
  const QueryCallsRequest r = QueryRequestOf(open);
  EXPECT_EQ(r.dateFrom + " " + r.timeFrom + " " + r.dateTo + " " + r.timeTo,
            "01.01.1899 00:00:00 01.01.2099 23:59:59");
  EXPECT_EQ(QueryStateOf(open, r, {}).from, 18990101000000);
  EXPECT_EQ(QueryStateOf(open, r, {}).to, 20990101235959);

  QueryState previous;
  previous.from = 1;
  previous.to = 2;
  QuerySelection broken;
  broken.fromDate = "garbage";
  broken.toDate = "01.01.2026";
  broken.toTime = "00:00:00";
  const QueryState kept = QueryStateOf(broken, QueryRequestOf(broken), previous);
  EXPECT_EQ(kept.from, 1);
  EXPECT_EQ(kept.to, 2);  // a failed start leaves the end too
}

TEST(RecordRequests, DeleteKeepAndCommentMatchTheLayouts) {
  const CallRow a = Call("Линия 5", "01.02.2026", "10:11:12");
  const CallRow b = Call("Trunk", "03.02.2026", "08:09:10");
  EXPECT_EQ(Captured(DeleteRequestOf({a, b})),
            Command('n') + Field("2", 10) + Field("Линия 5", 30) +
                Field("01.02.2026 10 11 12", 30) + Field("Trunk", 30) +
                Field("03.02.2026 08 09 10", 30));
  EXPECT_EQ(Captured(KeepRequestOf(a, true)),
            Command('r') + Field("Линия 5", 30) + Field("01.02.2026 10 11 12", 30) + Field("1", 1));
  EXPECT_EQ(Captured(KeepRequestOf(a, false)).back(), '0');
  const std::string longComment(150, 'c');
  EXPECT_EQ(Captured(CommentRequestOf(Call("Линия 5", "01.02.2026", "10:11:12", longComment))),
            Command('m') + Field("Линия 5", 30) + Field("01.02.2026", 30) + Field("10:11:12", 30) +
                Field(std::string(100, 'c'), 100));
  // Cyrillic counts in 1251 bytes: "Линия 5" is 7 bytes of its field.
  EXPECT_EQ(Field("Линия 5", 30).find('\0'), 7u);
}

TEST(RecordRequests, AFailedSendSaysWhy) {
  uint16_t port;
  {
    FakeDataServer gone;
    port = gone.port();
    gone.Stop();
  }
  EXPECT_NE(SendOneWay("127.0.0.1", port, "n", std::chrono::milliseconds(500)), "");
}

}  // namespace
}  // namespace sn::console
