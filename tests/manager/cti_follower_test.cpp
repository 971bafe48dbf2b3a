#include "manager/cti_follower.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "common/text/date_time_text.h"
#include "platform/fake_folder_watcher.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "tools/cti_event_writer.h"

namespace sn::manager {
namespace {

using std::chrono::hours;
using std::chrono::milliseconds;

struct Step {
  const char* kind;  // the name's beginning: "cal", "del", "changedat", "sta"
  std::array<std::string, 4> fields;
  int afterMs = 0;  // time passing before the event
};

struct Entry {
  std::string trunk, extension, number, callerId;
  int isLeg = 0;
  bool operator==(const Entry&) const = default;
};

void PrintTo(const Entry& e, std::ostream* out) {
  *out << "{" << e.trunk << "," << e.extension << "," << e.number << "," << e.callerId << ","
       << e.isLeg << "}";
}

struct ScriptCase {
  const char* name;
  std::vector<Step> steps;
  std::vector<Entry> expected;
};

class CtiScript {
 public:
  CtiScript() = default;

  void Run(const std::vector<Step>& steps) {
    for (const Step& s : steps) {
      clock.Advance(milliseconds{s.afterMs});
      follower.Apply({*CtiEventKindOfName(s.kind), s.fields});
    }
  }

  std::vector<Entry> Entries() {
    CallLists::Guard guard(lists);
    std::vector<Entry> out;
    for (const auto& e : guard.entries()) {
      out.push_back({e.trunk, e.extension, e.number, e.callerId, e.isLeg});
    }
    return out;
  }

  test::TempDir dir;
  FakeClock clock;
  CallLists lists;
  SettingsCache settings;
  CtiTh follower{dir.path(), dir.path(), lists, settings, clock};
};

class CtiSequences : public testing::TestWithParam<ScriptCase> {};

TEST_P(CtiSequences, GiveTheExpectedCallListEntries) {
  CtiScript script;
  script.Run(GetParam().steps);
  EXPECT_EQ(script.Entries(), GetParam().expected);
}

const std::vector<Step> kOutgoing = {
    {"cal", {"EXT101", "7", "101", ""}},
    {"cal", {"CO12", "7", "", "5551234"}},
};

std::vector<Step> Then(std::vector<Step> first, const std::vector<Step>& more) {
  first.insert(first.end(), more.begin(), more.end());
  return first;
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, CtiSequences,
    testing::Values(
        ScriptCase{"OutgoingTrunkCO12EnteredAs12",
                   Then(kOutgoing, {{"del", {"CO12", "7", "", "5551234"}, 5000},
                                    {"del", {"EXT101", "7", "101", ""}}}),
                   {{"12", "101", "5551234", "", 0}}},
        ScriptCase{"IncomingWithCallerId",
                   {{"cal", {"CO12", "8", "5550000", ""}},
                    {"cal", {"EXT102", "8", "5550000", "102"}},
                    {"del", {"CO12", "8", "5550000", ""}, 3000}},
                   {{"12", "102", "incoming", "5550000", 0}}},
        ScriptCase{"ALegOf1000MsOrLessGivesNothing",
                   Then(kOutgoing, {{"del", {"CO12", "7", "", "5551234"}, 1000}}),
                   {}},
        ScriptCase{"ALegJustOver1000MsIsEntered",
                   Then(kOutgoing, {{"del", {"CO12", "7", "", "5551234"}, 1001}}),
                   {{"12", "101", "5551234", "", 0}}},
        ScriptCase{"TransferCompletesTheOlderRegistrationFirst",
                   Then(kOutgoing, {{"cal", {"EXT103", "7", "101", "5551234"}, 2000},
                                    {"del", {"CO12", "7", "", "5551234"}, 2000}}),
                   {{"12", "101", "5551234", "", 0}, {"12", "103", "5551234", "", 1}}},
        ScriptCase{"GroupCallPairsTheTrunkWhenTheGroupLeaves",
                   {{"cal", {"CO12", "5", "5550000", "300"}},
                    {"cal", {"G300", "5", "5550000", "300"}},
                    {"cal", {"EXT101", "5", "5550000", "300"}},
                    {"del", {"G300", "5", "5550000", "300"}, 500},
                    {"del", {"CO12", "5", "5550000", "300"}, 2000}},
                   {{"12", "101", "incoming", "5550000", 0}}},
        ScriptCase{"ChangedCallIdJoinsTheParties",
                   {{"cal", {"CO12", "1", "", "5551234"}},
                    {"cal", {"EXT101", "2", "101", ""}},
                    {"changedat", {"EXT101", "2", "1", ""}},
                    {"del", {"CO12", "1", "", "5551234"}, 2000}},
                   {{"12", "101", "5551234", "", 0}}},
        ScriptCase{"ChangedCallIdOfNoLegChangesNothing",
                   {{"cal", {"CO12", "1", "", "5551234"}},
                    {"changedat", {"EXT101", "2", "1", ""}},
                    {"del", {"CO12", "1", "", "5551234"}, 2000}},
                   {}},
        ScriptCase{
            "TwoTrunksJoinedAreBothIncoming",
            {{"cal", {"CO12", "3", "5550000", "5551111 x"}},
             {"cal", {"CO13", "3", "5552222", "777 y"}},
             {"del", {"CO12", "3", "", ""}, 2000},
             {"del", {"CO13", "3", "", ""}}},
            {{"12", "777", "incoming", "5550000", 0}, {"13", "777", "incoming", "5550000", 0}}},
        ScriptCase{"DPartyNamesTheTrunksExtension",
                   {{"cal", {"CO12", "4", "", ""}},
                    {"cal", {"D0010205", "4", "5553333", ""}},
                    {"del", {"CO12", "4", "", ""}, 2000}},
                   {{"12", "0205", "incoming", "5553333", 0}}},
        ScriptCase{"ExtensionWithExtension",
                   {{"cal", {"EXT101", "9", "101", ""}},
                    {"cal", {"EXT102", "9", "101", "102"}},
                    {"del", {"EXT101", "9", "101", ""}, 2000},
                    {"del", {"EXT102", "9", "101", "102"}}},
                   {{"EXT101", "101", "102", "", 0}, {"EXT102", "102", "incoming", "101", 0}}},
        ScriptCase{"APendingExtensionIsNotRegisteredTwice",
                   {{"cal", {"EXT101", "9", "101", ""}},
                    {"cal", {"EXT102", "9", "101", "102"}},
                    {"cal", {"EXT102", "9", "101", "102"}},
                    {"del", {"EXT101", "9", "101", ""}, 2000},
                    {"del", {"EXT102", "9", "101", "102"}},
                    {"del", {"EXT102", "9", "101", "102"}}},
                   {{"EXT101", "101", "102", "", 0}, {"EXT102", "102", "incoming", "101", 0}}},
        ScriptCase{"NumericExtensionIsNormalised",
                   {{"cal", {"EXT0101", "7", "0101", ""}},
                    {"cal", {"CO12", "7", "", "5551234"}},
                    {"del", {"CO12", "7", "", "5551234"}, 2000}},
                   {{"12", "101", "5551234", "", 0}}},
        ScriptCase{"TheDcDialectRegistersNoLine",
                   {{"cal", {"DC01", "1", "5550000", "101"}},
                    {"cal", {"EXT101", "1", "101", ""}},
                    {"cal", {"CO12", "1", "", "5551234"}},
                    {"del", {"CO12", "1", "", "5551234"}, 2000},
                    {"del", {"EXT101", "1", "101", ""}}},
                   {}},
        ScriptCase{"ARegistrationFromBeforeTheDcSwitchStillCompletes",
                   Then(kOutgoing, {{"cal", {"DC01", "1", "", ""}},
                                    {"del", {"CO12", "7", "", "5551234"}, 2000}}),
                   {{"12", "101", "5551234", "", 0}}},
        ScriptCase{"StatusEventsChangeNothing",
                   Then(kOutgoing, {{"sta", {"CO12", "7", "", ""}},
                                    {"del", {"CO12", "7", "", "5551234"}, 2000}}),
                   {{"12", "101", "5551234", "", 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CtiDialect, LaterCallEventsAlwaysAddLegsAndLeavesMatchByNumbers) {
  CtiScript s;
  s.Run({{"cal", {"DC01", "1", "5550000", "101"}},
         {"cal", {"EXT101", "1", "101", "5550000"}},
         {"cal", {"EXT101", "1", "101", "5550000"}},
         {"cal", {"EXT101", "1", "101", "777"}}});
  EXPECT_TRUE(s.follower.book().dcDialect());
  EXPECT_EQ(s.follower.book().legs().size(), 4u);
  s.Run({{"del", {"EXT101", "other id", "101", "777"}}});
  ASSERT_EQ(s.follower.book().legs().size(), 3u);
  EXPECT_EQ(s.follower.book().legs().back().calledNumber, "5550000");
}

TEST(CtiTrunkName, DropsTheTrunkPrefixes) {
  EXPECT_EQ(CtiTrunkName("CO12"), "12");
  EXPECT_EQ(CtiTrunkName("CO 12"), "12");
  EXPECT_EQ(CtiTrunkName("CO"), "CO");
  EXPECT_EQ(CtiTrunkName("DCS00001 77"), "77");
  EXPECT_EQ(CtiTrunkName("DCS000017"), "7");
  EXPECT_EQ(CtiTrunkName("DCS00001"), "DCS00001");
  EXPECT_EQ(CtiTrunkName("EXT101"), "EXT101");
}

TEST(CtiLog, AFinishedLegIsLoggedInSixColumnsWhenLoggingIsOn) {
  CtiScript s;
  ManagerSettings on;
  on.logging = true;
  ASSERT_TRUE(s.settings.Replace(on));
  s.Run(Then(kOutgoing, {{"del", {"CO12", "7", "", "5551234"}, 5000}}));
  const std::string stamp = LogStamp(s.clock.Now());
  ASSERT_EQ(stamp.size(), 19u);
  const std::string expected = stamp + " " + "CO12                " + "101                 " +
                               "5551234             " + "                    " +
                               "0                   " + "\n";
  EXPECT_EQ(test::ReadWholeFile(s.dir / "SNCti.log"), expected);
}

TEST(CtiLog, NothingIsLoggedWhenLoggingIsOff) {
  CtiScript s;
  s.Run(Then(kOutgoing, {{"del", {"CO12", "7", "", "5551234"}, 5000}}));
  EXPECT_EQ(s.Entries().size(), 1u);
  EXPECT_FALSE(test::FileExists(s.dir / "SNCti.log"));
}

TEST(CtiLog, LongTextsAreCutToTheirColumn) {
  PendingRegistration r;
  r.line = std::string(25, 'L');
  r.extension = "Иван";
  r.isLeg = 1;
  const std::string line = CtiLogLine("01.01.2026 10:00:00", r);
  EXPECT_EQ(line, "01.01.2026 10:00:00 " + std::string(20, 'L') + "Иван" + std::string(16, ' ') +
                      std::string(40, ' ') + "1" + std::string(19, ' ') + "\n");
}

// A "del" that never comes must not hold an extension, a leg or a group call for good.
TEST(CtiExpiry, PendingRegistrationsLegsAndGroupCallsExpireAfter12Hours) {
  CtiScript s;
  s.Run({{"cal", {"EXT101", "9", "101", ""}},
         {"cal", {"EXT102", "9", "101", "102"}},
         {"cal", {"CO12", "5", "5550000", "300"}},
         {"cal", {"G300", "5", "5550000", "300"}}});
  EXPECT_EQ(s.follower.pending().size(), 2u);
  EXPECT_EQ(s.follower.book().groupCalls(), std::vector<std::string>{"5"});

  s.Run({{"sta", {}, 11 * 3600 * 1000}});
  EXPECT_EQ(s.follower.pending().size(), 2u);
  EXPECT_EQ(s.follower.book().legs().size(), 4u);

  s.Run({{"sta", {}, 2 * 3600 * 1000}});
  EXPECT_TRUE(s.follower.pending().empty());
  EXPECT_TRUE(s.follower.book().legs().empty());
  EXPECT_TRUE(s.follower.book().groupCalls().empty());

  // The extension takes part in a new call and is entered with that call's number.
  s.Run({{"cal", {"EXT101", "10", "101", ""}},
         {"cal", {"EXT103", "10", "101", "103"}},
         {"del", {"EXT101", "10", "101", ""}, 2000}});
  EXPECT_EQ(s.Entries(), (std::vector<Entry>{{"EXT101", "101", "103", "", 0}}));
}

TEST(CtiEventFields, AreCutIntoFiftyCharacterFieldsUpToTheFirstZero) {
  std::string bytes = std::string("CO12") + std::string(46, ' ') + "  7" + std::string(47, ' ') +
                      "55\x01"
                      "55" +
                      std::string(45, ' ') + "\xC8\xE2\xE0\xED";
  bytes.resize(200, ' ');
  auto fields = ParseCtiEventFields(bytes);
  EXPECT_EQ(fields, (std::array<std::string, 4>{"CO12", "7", "55 55", "Иван"}));
  bytes[120] = '\0';
  fields = ParseCtiEventFields(bytes);
  EXPECT_EQ(fields, (std::array<std::string, 4>{"CO12", "7", "55 55", ""}));
  EXPECT_EQ(ParseCtiEventFields("E1"), (std::array<std::string, 4>{"E1", "", "", ""}));
}

TEST(CtiEventKindOfName, FollowsTheNameBeginning) {
  EXPECT_EQ(CtiEventKindOfName("cal123"), CtiEventKind::kCall);
  EXPECT_EQ(CtiEventKindOfName("changedat1"), CtiEventKind::kChangeData);
  EXPECT_EQ(CtiEventKindOfName("changed"), CtiEventKind::kIgnored);
  EXPECT_EQ(CtiEventKindOfName("sta1"), CtiEventKind::kIgnored);
  EXPECT_EQ(CtiEventKindOfName("del1"), CtiEventKind::kLeave);
  EXPECT_EQ(CtiEventKindOfName("Cal1"), std::nullopt);
  EXPECT_EQ(CtiEventKindOfName("x"), std::nullopt);
  EXPECT_EQ(CtiEventKindOfName(""), std::nullopt);
}

class CtiEventFiles : public testing::Test {
 protected:
  std::string Write(const std::string& kind, const std::array<std::string, 4>& fields,
                    const std::string& suffix) {
    std::string error;
    auto path = tools::WriteCtiEventFile(s_.dir.path(), kind, fields, suffix, &error);
    EXPECT_TRUE(path) << error;
    return kind + suffix;
  }
  void Notice(const std::string& name, FolderEventKind kind = FolderEventKind::kModified) {
    s_.follower.OnEventFile({kind, name, 0, false});
  }
  CtiScript s_;
};

TEST_F(CtiEventFiles, AnEventFileIsReadDeletedAndApplied) {
  const std::string name = Write("cal",
                                 {"CO12", "7",
                                  "55\x01"
                                  "55",
                                  ""},
                                 "1");
  Notice(name);
  EXPECT_FALSE(test::FileExists(s_.dir / name));
  ASSERT_EQ(s_.follower.book().legs().size(), 1u);
  EXPECT_EQ(s_.follower.book().legs()[0].party, "CO12");
  EXPECT_EQ(s_.follower.book().legs()[0].callingNumber, "55 55");
}

TEST_F(CtiEventFiles, StatusAndOtherChaFilesAreDeletedOthersLeftAlone) {
  const std::string sta = Write("sta", {"x", "", "", ""}, "1");
  test::WriteWholeFile(s_.dir / "chaos", std::string(200, ' '));
  test::WriteWholeFile(s_.dir / "notes", "cal");
  Notice(sta);
  Notice("chaos");
  Notice("notes");
  EXPECT_FALSE(test::FileExists(s_.dir / sta));
  EXPECT_FALSE(test::FileExists(s_.dir / "chaos"));
  EXPECT_TRUE(test::FileExists(s_.dir / "notes"));
  EXPECT_TRUE(s_.follower.book().legs().empty());
}

TEST_F(CtiEventFiles, AShortFileCountsAsPadded) {
  test::WriteWholeFile(s_.dir / "cal9", "EXT101");
  Notice("cal9");
  ASSERT_EQ(s_.follower.book().legs().size(), 1u);
  EXPECT_EQ(s_.follower.book().legs()[0].party, "EXT101");
  EXPECT_EQ(s_.follower.book().legs()[0].callId, "");
}

TEST_F(CtiEventFiles, ACreatedFileWaitsForItsCloseAndAGoneOneCostsNoRetries) {
  const std::string name = Write("cal", {"CO12", "7", "", ""}, "2");
  Notice(name, FolderEventKind::kAdded);
  EXPECT_TRUE(test::FileExists(s_.dir / name));
  const auto before = s_.clock.Monotonic();
  Notice("cal-never-there");
  EXPECT_EQ(s_.clock.Monotonic(), before);
  EXPECT_TRUE(s_.follower.book().legs().empty());
}

TEST_F(CtiEventFiles, AnOverflowReadsEveryEventFileInTheFolder) {
  Write("cal", {"EXT101", "7", "101", ""}, "a");
  Write("cal", {"CO12", "7", "", "5551234"}, "b");
  Notice("", FolderEventKind::kOverflow);
  EXPECT_EQ(s_.follower.book().legs().size(), 2u);
  EXPECT_EQ(s_.follower.pending().size(), 1u);
  EXPECT_TRUE(test::ListFolder(s_.dir.path()).empty());
}

TEST(CtiFollowerThread, FollowsTheRealFolderUntilStopped) {
  CtiScript s;
  s.follower.Start();
  std::string error;
  for (const auto& [kind, fields] : std::vector<std::pair<std::string, std::array<std::string, 4>>>{
           {"cal", {"EXT101", "7", "101", ""}},
           {"cal", {"CO12", "7", "", "5551234"}},
           {"sta", {"", "", "", ""}}}) {
    ASSERT_TRUE(tools::WriteCtiEventFile(s.dir.path(), kind, fields, "", &error)) << error;
  }
  // Events are handled in order: the status file's deletion follows the calls' handling.
  ASSERT_TRUE(test::WaitUntil([&] { return test::ListFolder(s.dir.path()).empty(); }));
  s.clock.Advance(milliseconds{3000});
  ASSERT_TRUE(
      tools::WriteCtiEventFile(s.dir.path(), "del", {"CO12", "7", "", "5551234"}, "", &error));
  EXPECT_TRUE(test::WaitUntil([&] { return s.Entries().size() == 1; }));
  s.follower.Stop();
  EXPECT_EQ(s.Entries(), (std::vector<Entry>{{"12", "101", "5551234", "", 0}}));
}

TEST(CtiFollowerThread, StopsWithAFakeWatcher) {
  CtiScript s;
  auto watcher = std::make_unique<FakeFolderWatcher>();
  s.follower.Start(std::move(watcher));
  s.follower.Stop();
  s.follower.Stop();
}

}  // namespace
}  // namespace sn::manager
