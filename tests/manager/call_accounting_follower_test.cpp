#include "manager/call_accounting_follower.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/text/date_time_text.h"
#include "platform/fake_folder_watcher.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "tools/dbase_writer.h"

namespace sn::manager {
namespace {

using tools::CallsDbfCall;

// A raw record laid out from the table of relied-on fields: positions after the deletion
// flag, widths as read.
TEST(ParseCallRecord, TakesTheFieldsAtTheirPositions) {
  std::string raw(150, ' ');
  auto put = [&](size_t offset, const std::string& text) {
    raw.replace(1 + offset, text.size(), text);
  };
  put(0, "20260101X");  // 9 bytes read, the ninth dropped
  put(8, "CO12");
  put(18, "101   Z");  // 7 bytes read, the seventh dropped
  put(30, "84951234567");
  put(66, "*");
  put(96, "10:15");
  put(101, "00042");
  put(131, "  89161112233   ");
  const CallRecord r = ParseCallRecord(raw);
  EXPECT_EQ(r.identity.text1, "20260101");
  EXPECT_EQ(r.identity.trunk, "CO12");
  EXPECT_EQ(r.identity.extension, "101");
  EXPECT_EQ(r.number, "84951234567");
  EXPECT_TRUE(r.legMark);
  EXPECT_EQ(r.identity.text2, "10:15");
  EXPECT_EQ(r.identity.text3, "00042");
  EXPECT_EQ(r.callerId, "89161112233");
}

class CallAccountingFollower : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(tools::CreateCallsDbf(table_, &error)) << error;
  }

  void Append(const std::string& trunk, const std::string& ext, const std::string& number,
              bool leg = false, const std::string& callNo = "") {
    CallsDbfCall call{"20260101", trunk, ext, number, leg, "10:00", callNo, "cid" + number};
    std::string error;
    ASSERT_TRUE(tools::AppendCall(table_, call, &error)) << error;
  }

  void Notice(const std::string& name = "Calls.dbf") {
    follower_.OnDirChange({FolderEventKind::kModified, name, 0, false});
  }

  std::vector<CallEntry> Entries() {
    CallLists::Guard guard(lists_);
    return guard.entries();
  }

  std::vector<std::string> Numbers() {
    std::vector<std::string> out;
    for (const auto& e : Entries()) out.push_back(e.number);
    return out;
  }

  test::TempDir dir_;
  std::string table_ = dir_ / "Calls.dbf";
  FakeClock clock_;
  CallLists lists_;
  WintariffTh follower_{dir_.path(), dir_.path(), lists_, clock_};
};

TEST_F(CallAccountingFollower, RecordsBeforeTheStartAreIgnoredAppendedOnesRegistered) {
  Append("T1", "101", "111");
  Append("T2", "102", "222");
  follower_.ReadNewCalls(1, false);
  Notice();
  EXPECT_TRUE(Entries().empty());

  Append("T3", "103", "333", false, "77");
  Notice();
  const auto entries = Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].number, "333");
  EXPECT_EQ(entries[0].extension, "103");
  EXPECT_EQ(entries[0].trunk, "T3");
  EXPECT_EQ(entries[0].callerId, "cid333");
  EXPECT_EQ(entries[0].isLeg, 0);
  EXPECT_EQ(entries[0].stamp, clock_.Now());
  EXPECT_EQ(follower_.remembered().text3, "77");

  Notice();  // nothing new
  EXPECT_EQ(Entries().size(), 1u);
}

TEST_F(CallAccountingFollower, TheTableNameIsComparedWithoutLetterCase) {
  follower_.ReadNewCalls(1, false);
  Append("T1", "101", "111");
  Notice("calls.DBF.bak");
  Notice("other.dbf");
  EXPECT_TRUE(Entries().empty());
  Notice("CALLS.DBF");
  EXPECT_EQ(Numbers(), std::vector<std::string>{"111"});
}

TEST_F(CallAccountingFollower, ATableStoredUnderAnotherCaseIsRead) {
  ASSERT_EQ(::rename(table_.c_str(), (dir_ / "CALLS.DBF").c_str()), 0);
  table_ = dir_ / "CALLS.DBF";
  follower_.ReadNewCalls(1, false);
  Append("T1", "101", "111");
  Notice("CALLS.DBF");
  EXPECT_EQ(Numbers(), std::vector<std::string>{"111"});
}

TEST_F(CallAccountingFollower, AnEqualIdentityIsTakenAsHandledWhateverTheNumber) {
  Append("T1", "101", "111", false, "5");
  follower_.ReadNewCalls(1, false);
  Append("T1", "101", "999", false, "5");
  Notice();
  EXPECT_TRUE(Entries().empty());
}

TEST_F(CallAccountingFollower, MoreThanTenNewRecordsGiveTheNewestTenOldestFirst) {
  follower_.ReadNewCalls(1, false);
  for (int i = 1; i <= 12; ++i) Append("T" + std::to_string(i), "1", std::to_string(i));
  Notice();
  std::vector<std::string> expected;
  for (int i = 3; i <= 12; ++i) expected.push_back(std::to_string(i));
  EXPECT_EQ(Numbers(), expected);
}

// Two calls on one trunk: the newer one is what the lists keep, whether the two records come
// with one notice or with one notice each.
struct TrunkOrderCase {
  bool oneNoticeEach;
};

class SameTrunk : public CallAccountingFollower,
                  public testing::WithParamInterface<TrunkOrderCase> {};

TEST_P(SameTrunk, TheNewerRecordReplacesTheOlder) {
  follower_.ReadNewCalls(1, false);
  Append("T1", "101", "older");
  if (GetParam().oneNoticeEach) Notice();
  Append("T1", "102", "newer");
  Notice();
  EXPECT_EQ(Numbers(), std::vector<std::string>{"newer"});
}

INSTANTIATE_TEST_SUITE_P(Notices, SameTrunk,
                         testing::Values(TrunkOrderCase{false}, TrunkOrderCase{true}));

TEST_F(CallAccountingFollower, ALegRecordErasesNothingAndIsMarked) {
  follower_.ReadNewCalls(1, false);
  Append("T1", "101", "main");
  Append("T1", "102", "leg", true);
  Append("T2", "103", "other");
  Notice();
  const auto entries = Entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].isLeg, 0);
  EXPECT_EQ(entries[1].isLeg, 1);
  EXPECT_EQ(entries[1].extension, "102");
}

TEST_F(CallAccountingFollower, AHalfAppendedRecordWaitsUntilItIsWhole) {
  follower_.ReadNewCalls(1, false);
  Append("T1", "101", "111");
  const std::string whole = test::ReadWholeFile(table_);
  // Counted but only partly written.
  test::WriteWholeFile(table_, whole.substr(0, whole.size() - 80));
  Notice();
  EXPECT_TRUE(Entries().empty());
  // Written but not yet counted.
  std::string uncounted = whole;
  uncounted[4] = 0;
  test::WriteWholeFile(table_, uncounted);
  Notice();
  EXPECT_TRUE(Entries().empty());
  test::WriteWholeFile(table_, whole);
  Notice();
  EXPECT_EQ(Numbers(), std::vector<std::string>{"111"});
}

TEST_F(CallAccountingFollower, ControlCharactersInFieldsBecomeBlanks) {
  follower_.ReadNewCalls(1, false);
  Append("T1", "101",
         "12\x01"
         "34");
  Notice();
  EXPECT_EQ(Numbers(), std::vector<std::string>{"12 34"});
}

TEST_F(CallAccountingFollower, AMissingTableIsLoggedAndChangesNothing) {
  ASSERT_EQ(::unlink(table_.c_str()), 0);
  follower_.ReadNewCalls(10, true);
  EXPECT_EQ(test::ReadWholeFile(dir_ / "SNManager.log"),
            LogStamp(clock_.Now()) + " Ошибка доступа к файлу " + dir_.path() +
                "/Calls.dbf. Файл не существует.\n");
  EXPECT_TRUE(Entries().empty());
}

TEST_F(CallAccountingFollower, AFileThatIsNoTableIsLoggedAsExisting) {
  test::WriteWholeFile(table_, "junk");
  follower_.ReadNewCalls(10, true);
  EXPECT_EQ(test::ReadWholeFile(dir_ / "SNManager.log"),
            LogStamp(clock_.Now()) + " Ошибка доступа к файлу " + table_ + ". Файл существует.\n");
}

TEST_F(CallAccountingFollower, TheThreadFollowsNoticesUntilStopped) {
  Append("T0", "100", "before");
  auto watcher = std::make_unique<FakeFolderWatcher>();
  FakeFolderWatcher& fake = *watcher;
  follower_.Start(std::move(watcher));
  Append("T1", "101", "111");
  fake.Push({{FolderEventKind::kModified, "Calls.dbf", 0, false}});
  EXPECT_TRUE(test::WaitUntil([&] { return Entries().size() == 1; }));
  follower_.Stop();
  follower_.Stop();
  EXPECT_EQ(Numbers(), std::vector<std::string>{"111"});
}

TEST(CallAccountingFollowerOnDisk, AnAppendInTheRealFolderIsRegistered) {
  test::TempDir dir;
  std::string error;
  ASSERT_TRUE(tools::CreateCallsDbf(dir / "Calls.dbf", &error));
  CallLists lists;
  WintariffTh follower(dir.path(), dir.path(), lists);
  follower.Start();
  ASSERT_TRUE(tools::AppendCall(dir / "Calls.dbf",
                                {"20260101", "T1", "101", "555", false, "10:00", "", ""}, &error));
  EXPECT_TRUE(test::WaitUntil([&] {
    CallLists::Guard guard(lists);
    return guard.entries().size() == 1 && guard.entries()[0].number == "555";
  }));
  follower.Stop();
}

}  // namespace
}  // namespace sn::manager
