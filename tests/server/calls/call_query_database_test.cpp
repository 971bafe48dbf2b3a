#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "calls_db_fixture.h"
#include "common/text/number_list.h"
#include "platform/database.h"
#include "protocol/golden.h"
#include "server/calls/call_list_walk.h"
#include "server/calls/database_mode.h"

namespace sn::test {
namespace {

using server::CallScope;
using server::DatabaseModeOptions;
using server::SendDatabaseAnswer;

UserData User(const std::string& name, const std::string& allowedLines) {
  UserData user;
  user.name = name;
  user.allowedLines = allowedLines;
  return user;
}

CallScope Everything() {
  CallScope scope;
  scope.seesNothing = false;
  scope.unrestricted = true;
  return scope;
}

class DatabaseModeTest : public ::testing::Test {
 protected:
  CollectingChannel Answer(const QueryCallsRequest& request, const CallScope& scope = Everything(),
                           const DatabaseModeOptions& options = {}) {
    CollectingChannel channel;
    SendDatabaseAnswer(db.path(), Parsed(request), scope, channel, options);
    return channel;
  }
  QueryResultsPush Decoded(const QueryCallsRequest& request,
                           const CallScope& scope = Everything()) {
    return DecodeDatabaseAnswer(Answer(request, scope).Bytes());
  }

  CallsDb db;
};

std::string TimeOf(int second) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", second / 3600, second / 60 % 60, second % 60);
  return text;
}

TEST_F(DatabaseModeTest, APeriodWithoutRowsGetsExactlyTheEmptyAnswer) {
  db.Insert({Row("L1", "20260114", "10:00:00", "00:01:00", "101")});
  const CollectingChannel channel = Answer(Days("15.01.2026", "15.01.2026"));
  EXPECT_EQ(channel.Bytes(), F("y", 10) + F("0", 10) + F("0", 10));
}

TEST(DatabaseModeEmpty, ARequesterThatSeesNothingGetsTheEmptyAnswerWithoutAQuery) {
  CollectingChannel channel;
  server::SendEmptyDatabaseAnswer(channel);
  EXPECT_EQ(channel.Bytes(), F("y", 10) + F("0", 10) + F("0", 10));
  EXPECT_TRUE(server::ScopeOfUser({User("admin", "")}, "ghost").seesNothing);
}

TEST_F(DatabaseModeTest, TwoHundredFiftyRowsGiveEveryPercentThenTwoFullBlocksAndAShortOne) {
  std::vector<CallRow> rows;
  for (int i = 0; i < 250; ++i)
    rows.push_back(Row("L1", "20260115", TimeOf(36000 + i), "00:00:30", "101"));
  db.Insert(rows);
  const CollectingChannel channel = Answer(Days("15.01.2026", "15.01.2026"));

  // One send per field: 100 figures, "y", "2", two blocks, "50", the last block.
  ASSERT_EQ(channel.sends.size(), 106u);
  for (int p = 1; p <= 100; ++p) EXPECT_EQ(channel.sends[p - 1], F(std::to_string(p), 10));
  EXPECT_EQ(channel.sends[100], F("y", 10));
  EXPECT_EQ(channel.sends[101], F("2", 10));
  EXPECT_EQ(channel.sends[104], F("50", 10));
  const std::string& last = channel.sends[105];
  ASSERT_EQ(last.size(), kCallListBlockSize);
  EXPECT_EQ(last.find('\0'), 50 * kCallListRecordSize);
  EXPECT_EQ(last.find_first_not_of('\0', 50 * kCallListRecordSize), std::string::npos);

  const QueryResultsPush answer = DecodeDatabaseAnswer(channel.Bytes());
  ASSERT_EQ(answer.calls.size(), 250u);
  for (size_t i = 0; i < answer.calls.size(); ++i)
    EXPECT_EQ(answer.calls[i].dateTime, "15.01.2026 " + TimeOf(36000 + 249 - static_cast<int>(i)));
}

TEST_F(DatabaseModeTest, TransferLegsJoinTheirCallAtItsMainRow) {
  db.Insert({
      // Before timeFrom on the first day: its leg below must not be listed alone.
      Row("L1", "20260115", "09:00:00", "00:10:00", "100"),
      Row("L1", "20260115", "09:45:00", "00:01:00", "109", kCallFurtherLeg),
      // A call transferred twice, with another line's call in between.
      Row("L1", "20260115", "10:00:00", "00:01:00", "101"),
      Row("L2", "20260115", "10:00:30", "00:00:20", "201"),
      Row("L1", "20260115", "10:01:00", "00:02:00", "102", kCallFurtherLeg),
      Row("L1", "20260115", "10:03:00", "00:03:00", "103", kCallFurtherLeg),
      // A leg stored in the same second as its main row.
      Row("L3", "20260115", "11:00:00", "00:00:10", "301"),
      Row("L3", "20260115", "11:00:00", "00:00:05", "302", kCallFurtherLeg),
      // A day-long call keeps its hours.
      Row("L4", "20260115", "12:00:00", "05:00:00", "401"),
      Row("L4", "20260115", "17:00:00", "20:00:00", "402", kCallFurtherLeg),
      // A later part of a split recording is a record of its own.
      Row("L5", "20260115", "13:00:00", "00:00:40", "501"),
      Row("L5", "20260115", "13:00:40", "00:00:40", "502", kCallLaterPart),
  });
  QueryCallsRequest request = Days("15.01.2026", "15.01.2026");
  request.timeFrom = "09:30:00";
  const QueryResultsPush answer = Decoded(request);

  std::vector<std::string> got;
  for (const auto& c : answer.calls)
    got.push_back(c.dateTime + "|" + c.line + "|" + c.duration + "|" + c.extensions + "|" +
                  std::to_string(c.iext));
  EXPECT_EQ(got, (std::vector<std::string>{
                     "15.01.2026 13:00:40|L5|00:00:40|502|1",
                     "15.01.2026 13:00:00|L5|00:00:40|501|0",
                     "15.01.2026 12:00:00|L4|25:00:00|401,402|0",
                     "15.01.2026 11:00:00|L3|00:00:15|301,302|0",
                     "15.01.2026 10:00:30|L2|00:00:20|201|0",
                     "15.01.2026 10:00:00|L1|00:06:00|101,102,103|0",
                 }));
}

TEST_F(DatabaseModeTest, RecordsCarryTheRowsTextsAndFlags) {
  CallRow row = Row("L1", "20260115", "10:00:00", "00:01:00", "101");
  row.number = "84951112233";
  row.comment = "важный";
  row.notAutoDel = 1;
  db.Insert({row});
  const QueryResultsPush answer = Decoded(Days("15.01.2026", "15.01.2026"));
  ASSERT_EQ(answer.calls.size(), 1u);
  EXPECT_EQ(answer.calls[0], (CallListRecord{"15.01.2026 10:00:00", "L1", "00:01:00", "84951112233",
                                             "101", "4951234567", "важный", true, 0}));
}

TEST_F(DatabaseModeTest, DatesAndTimesBoundOnlyTheirOwnDay) {
  db.Insert({
      Row("L1", "20260114", "23:59:59", "00:00:01", "1"),
      Row("L1", "20260115", "07:59:59", "00:00:01", "2"),
      Row("L1", "20260115", "08:00:00", "00:00:01", "3"),
      Row("L1", "20260116", "03:00:00", "00:00:01", "4"),  // a middle day: every time
      Row("L1", "20260116", "23:00:00", "00:00:01", "5"),
      Row("L1", "20260117", "18:00:00", "00:00:01", "6"),
      Row("L1", "20260117", "18:00:01", "00:00:01", "7"),
  });
  QueryCallsRequest request = Days("15.01.2026", "17.01.2026");
  request.timeFrom = "08:00:00";
  request.timeTo = "18:00:00";
  std::vector<std::string> exts;
  for (const auto& c : Decoded(request).calls) exts.push_back(c.extensions);
  EXPECT_EQ(exts, (std::vector<std::string>{"6", "5", "4", "3"}));
}

// The rows every visibility case below reads.
class VisibilityTest : public DatabaseModeTest {
 protected:
  void SetUp() override {
    db.Insert({
        Row("G", "20260115", "10:00:00", "00:01:00", "101"),
        Row("G", "20260115", "10:01:00", "00:01:00", "102", kCallFurtherLeg),
        Row("S", "20260115", "11:00:00", "00:01:00", "101"),
        Row("M", "20260115", "12:00:00", "00:01:00", "101,102"),
        Row("N", "20260115", "13:00:00", "00:01:00", "103"),
        Row("Z", "20260115", "14:00:00", "00:01:00", "0101"),
        Row(" ", "20260115", "15:00:00", "00:01:00", "104"),
    });
  }
  std::set<std::string> Lines(const QueryCallsRequest& request, const CallScope& scope) {
    std::set<std::string> lines;
    for (const auto& c : Decoded(request, scope).calls) lines.insert(c.line);
    return lines;
  }
};

TEST_F(VisibilityTest, UsersSeeWhatTheirAllowedExtensionsCover) {
  const std::vector<UserData> users = {
      User("admin", "101"),     User("all", ""),
      User("only101", "101"),   User("pair", "101;102"),
      User("range", "101-104"), User("junk", "x-y"),  // expands to nothing: every call
  };
  const struct {
    const char* user;
    std::set<std::string> lines;
  } cases[] = {
      {"admin", {"G", "S", "M", "N", "Z", ""}},
      {"all", {"G", "S", "M", "N", "Z", ""}},
      {"junk", {"G", "S", "M", "N", "Z", ""}},
      {"only101", {"S"}},
      {"pair", {"G", "S"}},
      {"range", {"G", "S", "N", ""}},
      {"nobody", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Lines(Days("15.01.2026", "15.01.2026"), server::ScopeOfUser(users, c.user)), c.lines)
        << c.user;
}

TEST_F(VisibilityTest, FiltersCompareWholeItems) {
  const struct {
    const char* byLines;
    const char* lines;
    const char* byExt;
    const char* exts;
    std::set<std::string> expected;
  } cases[] = {
      {"0", "", "1", "101", {"G", "S"}},  // a single row's "101,102" is no item 101
      {"0", "", "1", "102", {"G"}},
      {"0", "", "1", "0101", {"Z"}},
      {"0", "", "1", "", {}},
      {"1", "S;N", "0", "", {"S", "N"}},
      {"1", "", "0", "", {""}},  // an empty line list: the rows
                                 // without a line name
      {"1", "s", "0", "", {}},   // line names are case-sensitive
      {"1", "G,S", "1", "102", {"G"}},
  };
  for (const auto& c : cases) {
    QueryCallsRequest request = Days("15.01.2026", "15.01.2026");
    request.byLines = c.byLines;
    request.lines = c.lines;
    request.byExt = c.byExt;
    request.exts = c.exts;
    EXPECT_EQ(Lines(request, Everything()), c.expected) << c.lines << " / " << c.exts;
  }
}

TEST_F(VisibilityTest, HostileLineNamesAndHugeRangesSelectNothingAndChangeNothing) {
  const std::vector<CallRow> before = db.All();
  const struct {
    const char* lines;
    std::set<std::string> expected;
  } cases[] = {
      {"x' OR '1'='1", {}},
      {"G') OR ('1'='1", {}},
      {"\"]", {}},
      {"G\"] , [\"S", {}},
      {"1);DELETE FROM calls;--", {}},
      {"%", {}},
      {"*", {}},
      // A range past the list's limit adds nothing: the list is empty, which selects the
      // rows without a line name.
      {"1-1000000", {""}},
  };
  for (const auto& c : cases) {
    QueryCallsRequest request = Days("15.01.2026", "15.01.2026");
    request.byLines = "1";
    request.lines = c.lines;
    EXPECT_EQ(Lines(request, Everything()), c.expected) << c.lines;
  }
  QueryCallsRequest request = Days("15.01.2026", "15.01.2026");
  request.byExt = "1";
  request.exts = "1-1000000";
  EXPECT_TRUE(Decoded(request).calls.empty());
  EXPECT_TRUE(Parsed(request).exts.empty());  // no request grows a list without bound
  EXPECT_EQ(db.All(), before);
}

TEST_F(DatabaseModeTest, CyrillicTextsStillMakeRecordsOf187Bytes) {
  CallRow row = Row("Бухгалтерия-главная", "20260115", "10:00:00", "00:01:00", "101");
  row.comment = "перезвонить клиенту завтра утром";
  db.Insert({row, Row("Склад", "20260115", "10:05:00", "00:01:00", "102")});
  const CollectingChannel channel = Answer(Days("15.01.2026", "15.01.2026"));
  const std::string& block = channel.sends.back();
  ASSERT_EQ(block.size(), kCallListBlockSize);
  EXPECT_EQ(block.find('\0'), 2 * kCallListRecordSize);
  const QueryResultsPush answer = DecodeDatabaseAnswer(channel.Bytes());
  ASSERT_EQ(answer.calls.size(), 2u);
  EXPECT_EQ(answer.calls[0].line, "Склад");
  EXPECT_EQ(answer.calls[1].line, "Бухгалтерия-главная");
  EXPECT_EQ(answer.calls[1].comment, "перезвонить клиенту");  // cut to 20 bytes
}

TEST_F(DatabaseModeTest, AnAnswerPastTheMemoryLimitSpillsAndSendsTheSameBytes) {
  std::vector<CallRow> rows;
  for (int i = 0; i < 250; ++i) {
    rows.push_back(Row("L" + std::to_string(i % 7), "20260115", TimeOf(30000 + i), "00:00:30",
                       std::to_string(100 + i)));
    if (i % 10 == 0)
      rows.push_back(Row("L" + std::to_string(i % 7), "20260115", TimeOf(30000 + i), "00:00:09",
                         std::to_string(900 + i), kCallFurtherLeg));
  }
  db.Insert(rows);
  const QueryCallsRequest request = Days("15.01.2026", "15.01.2026");
  TempDir spill;
  const CollectingChannel inMemory = Answer(request);
  const CollectingChannel spilled =
      Answer(request, Everything(), {.memoryRecords = 7, .spoolFolder = spill.path()});
  EXPECT_EQ(spilled.sends, inMemory.sends);
  EXPECT_TRUE(ListFolder(spill.path()).empty());  // the file never had a name there
}

TEST_F(DatabaseModeTest, TheWalkReadsOneSnapshotBesideWriters) {
  std::vector<CallRow> rows;
  for (int i = 0; i < 10; ++i)
    rows.push_back(Row("L1", "20260115", TimeOf(36000 + i), "00:00:30", "101"));
  db.Insert(rows);
  const server::CallQuery query = Parsed(Days("15.01.2026", "15.01.2026"));
  Database writer = Database::Open(db.path());
  {
    // A writer holding the write lock through the whole query neither stops it nor shows.
    Transaction open(writer);
    CallsTable(writer).Insert(Row("L1", "20260115", "11:00:00", "00:00:30", "uncommitted"));
    CollectingChannel channel;
    EXPECT_EQ(SendDatabaseAnswer(db.path(), query, Everything(), channel).records, 10u);
  }
  // A row committed while the rows are walked waits for the next query.
  CollectingChannel channel;
  channel.onSend = [&](size_t index) {
    if (index != 0) return;
    Transaction t(writer);
    CallsTable(writer).Insert(Row("L1", "20260115", "11:00:00", "00:00:30", "new"));
    t.Commit();
  };
  SendDatabaseAnswer(db.path(), query, Everything(), channel);
  const QueryResultsPush answer = DecodeDatabaseAnswer(channel.Bytes());
  EXPECT_EQ(answer.calls.size(), 10u);
  EXPECT_EQ(answer.progress.back(), 100);
  EXPECT_EQ(db.All().size(), 11u);
}

TEST_F(DatabaseModeTest, FailuresEndTheAnswerWhereTheyHappen) {
  db.Insert({
      Row("L1", "20260115", "10:00:00", "00:01:00", "101"),
      Row("L1", "20260115", "10:01:00", "1 minute", "102", kCallFurtherLeg),
  });
  CollectingChannel bad;
  EXPECT_THROW(
      SendDatabaseAnswer(db.path(), Parsed(Days("15.01.2026", "15.01.2026")), Everything(), bad),
      server::BadCallRow);
  EXPECT_TRUE(bad.sends.empty());

  CollectingChannel dead;
  dead.failAt = 0;
  db.Insert({Row("L2", "20260116", "10:00:00", "00:01:00", "201")});
  EXPECT_THROW(
      SendDatabaseAnswer(db.path(), Parsed(Days("16.01.2026", "16.01.2026")), Everything(), dead),
      TcpError);

  CollectingChannel none;
  EXPECT_THROW(SendDatabaseAnswer(db.folder() + "/missing.mdb",
                                  Parsed(Days("16.01.2026", "16.01.2026")), Everything(), none),
               DatabaseError);
  EXPECT_TRUE(none.sends.empty());
  EXPECT_FALSE(FileExists(db.folder() + "/missing.mdb"));
}

TEST(CallQueryRequest, DigitsAreReadByPositionAndAnythingElseGetsNoAnswer) {
  QueryCallsRequest good = Days("05.01.2026", "31.12.2026");
  good.timeFrom = "08 15 00";  // the separators are not read
  const server::CallQuery q = Parsed(good);
  EXPECT_EQ(q.period.dateFrom, "20260105");
  EXPECT_EQ(q.period.dateTo, "20261231");
  EXPECT_EQ(q.period.timeFrom, "08:15:00");
  EXPECT_EQ(q.period.timeTo, "23:59:59");
  EXPECT_FALSE(q.period.byLines);
  EXPECT_FALSE(q.byExt);

  for (auto change : std::vector<std::function<void(QueryCallsRequest&)>>{
           [](auto& r) { r.dateFrom = "5.01.2026"; }, [](auto& r) { r.dateTo = "31.12.26"; },
           [](auto& r) { r.timeFrom = "8:15:00"; }, [](auto& r) { r.timeTo = "23:59:5x"; },
           [](auto& r) { r.dateFrom = ""; }, [](auto& r) { r.timeTo = "-1:00:00"; }}) {
    QueryCallsRequest bad = good;
    change(bad);
    EXPECT_FALSE(server::ParseCallQuery(bad).has_value())
        << bad.dateFrom << " " << bad.timeFrom << " " << bad.dateTo << " " << bad.timeTo;
  }
}

}  // namespace
}  // namespace sn::test
