#include <gtest/gtest.h>

#include <algorithm>

#include "common/protocol/call_requests.h"
#include "common/protocol/message_codec.h"
#include "stored_call_fixture.h"

namespace sn::test {
namespace {

CallRow Call(const std::string& co, const std::string& date, const std::string& length,
             const std::string& ext, const std::string& number) {
  CallRow row = Row(co, date, "10:00:00", length, ext);
  row.number = number;
  return row;
}

class CallStatisticsTest : public ::testing::Test, public StoredCallFixture {
 protected:
  void SetUp() override {
    db.Insert({Call("L1", "20260115", "20:00:00", "101", "incoming"),
               Call("L1", "20260115", "10:00:00", "101", "incoming"),
               Call("L1", "20260116", "00:01:30", "101", "5551234"),
               Call("L2", "20260116", "00:00:30", "102", "5550000"),
               Call("L2", "20260116", "00:10:00", " ", "incoming"),
               Call("L3", "20260116", "00:05:00", "", "5551111"),
               Call("L1", "20260117", "00:07:00", "101", "incoming")});
  }
  std::string Ask(const char* from, const char* dateFrom, const char* dateTo, bool perExt) {
    return rig.Request(from, EncodeMessage(StatisticsRequest{dateFrom, dateTo, perExt}));
  }
};

std::vector<StatisticsRow> RowsOf(const std::string& bytes) {
  const Decoded<StatisticsReply> reply = Decode<StatisticsReply>(bytes);
  EXPECT_TRUE(reply.ok());
  return reply.ok() ? reply->rows : std::vector<StatisticsRow>{};
}

TEST_F(CallStatisticsTest, GroupsPerExtensionOrTrunkLineInTheUsersScope) {
  const StatisticsRow l1{"L1", 2, "30:00:00", 1, "00:01:30", 3, "30:01:30"};
  const StatisticsRow l2{"L2", 0, "00:00:00", 1, "00:00:30", 1, "00:00:30"};
  StatisticsRow e101 = l1, e102 = l2;
  e101.name = "101";
  e102.name = "102";
  const struct {
    const char* from;
    bool perExt;
    std::vector<StatisticsRow> rows;
  } cases[] = {
      {"127.0.0.2", true, {e101, e102}},
      {"127.0.0.2", false, {l1, l2}},
      {"127.0.0.3", true, {e101}},  // olga: extension 101 only
      {"127.0.0.3", false, {l1}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RowsOf(Ask(c.from, "15.01.2026", "16.01.2026", c.perExt)), c.rows)
        << c.from << " " << c.perExt;
}

TEST_F(CallStatisticsTest, AnInvertedOrMalformedPeriodOrAFailingDatabaseAnswersZero) {
  const std::string zero = Encode(StatisticsReply{});
  EXPECT_EQ(Ask("127.0.0.2", "16.01.2026", "15.01.2026", true), zero);
  EXPECT_EQ(Ask("127.0.0.2", "1x.01.2026", "16.01.2026", true), zero);
  EXPECT_EQ(Ask("127.0.0.2", "15.01.2026", "", false), zero);
  {
    std::lock_guard lock(rig.state().data.dataLock);
    rig.state().data.settings.general.dbFolder = db.folder() + "/nowhere";
  }
  EXPECT_EQ(Ask("127.0.0.2", "15.01.2026", "16.01.2026", true), zero);
  const std::string log = ReadWholeFile(rig.managerDir() + "/SNService.log");
  EXPECT_NE(log.find("неверный период"), std::string::npos);
  EXPECT_NE(log.find("не получена"), std::string::npos);
}

TEST_F(CallStatisticsTest, APeriodWithALineBreakIsLoggedOnOneLine) {
  const std::string log = rig.managerDir() + "/SNService.log";
  const auto lines = [&] {
    const std::string text = FileExists(log) ? ReadWholeFile(log) : std::string();
    return std::count(text.begin(), text.end(), '\n');
  };
  const auto before = lines();
  EXPECT_EQ(Ask("127.0.0.2", "1\n01.01.2027 00:00:00 x", "16.01.2026", true),
            Encode(StatisticsReply{}));
  EXPECT_EQ(lines(), before + 1);
  EXPECT_NE(ReadWholeFile(log).find("неверный период 1 01.01.2027 00:00:00 x - 16.01.2026"),
            std::string::npos);
}

}  // namespace
}  // namespace sn::test
