#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "calls_db_fixture.h"
#include "common/protocol/message_codec.h"
#include "common/recording/recording_trailer.h"
#include "common/recording/spool_header.h"
#include "query_console.h"
#include "server_rig.h"
#include "support/temp_dir.h"

namespace sn::test {
namespace {

// "d" sent to a real data server on loopback, the answer read by a console's listener on the
// requester's address.
class CallQueryE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(rig.Start(), server::ServerApp::StartResult::kStarted);
    std::lock_guard lock(rig.state().data.dataLock);
    rig.state().data.settings.general.useDb = true;
    rig.state().data.settings.general.dbFolder = db.folder();
    rig.state().data.settings.users[3].allowedLines = "101";  // olga
    db.Insert({
        Row("L1", "20260115", "10:00:00", "00:01:00", "101"),
        Row("L1", "20260115", "10:01:00", "00:02:00", "102", kCallFurtherLeg),
        Row("L2", "20260115", "11:00:00", "00:00:30", "101"),
        Row("L3", "20260116", "09:00:00", "00:00:30", "103"),
    });
  }
  std::string Query(const std::string& from, QueryCallsRequest request) {
    return rig.Request(from, EncodeMessage(request));
  }

  ServerRig rig;
  CallsDb db;
};

std::vector<std::string> Extensions(const QueryResultsPush& answer) {
  std::vector<std::string> exts;
  for (const auto& c : answer.calls) exts.push_back(c.line + ":" + c.extensions);
  return exts;
}

TEST_F(CallQueryE2eTest, TheAnswerComesOnTheConsolesPortInTheUsersScope) {
  const struct {
    const char* address;
    const char* user;
    std::vector<std::string> calls;
  } cases[] = {
      {"127.0.0.2", "admin", {"L3:103", "L2:101", "L1:101,102"}},
      {"127.0.0.3", "olga", {"L2:101"}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(rig.state().consoles.list.Register(c.address, c.user));
    QueryConsole console(c.address, rig.consolePort);
    // Nothing is answered on the request's own connection.
    EXPECT_EQ(Query(c.address, Days("15.01.2026", "16.01.2026")), "") << c.user;
    const auto got = console.Wait();
    ASSERT_TRUE(got.has_value()) << c.user;
    EXPECT_EQ(got->letter, 'f');
    ASSERT_TRUE(got->complete) << c.user;
    EXPECT_TRUE(got->answer.fromDatabase);
    EXPECT_EQ(got->answer.progress.back(), 100);
    EXPECT_EQ(Extensions(got->answer), c.calls) << c.user;
    EXPECT_EQ(console.Connections(), 1u);
  }
}

TEST_F(CallQueryE2eTest, NoConsoleThatIsNotLoggedInOrSentNoDatesIsConnectedTo) {
  ASSERT_TRUE(rig.state().consoles.list.Register("127.0.0.2", "admin"));
  ASSERT_TRUE(rig.state().consoles.list.Register("127.0.0.3", "petr"));  // deactivated
  QueryConsole loggedIn("127.0.0.2", rig.consolePort);
  QueryConsole inactive("127.0.0.3", rig.consolePort);
  QueryConsole stranger("127.0.0.4", rig.consolePort);

  QueryCallsRequest noDigits = Days("15.01.2026", "16.01.2026");
  noDigits.dateTo = "16.1.2026";
  EXPECT_EQ(Query("127.0.0.2", noDigits), "");
  EXPECT_EQ(Query("127.0.0.3", Days("15.01.2026", "16.01.2026")), "");
  EXPECT_EQ(Query("127.0.0.4", Days("15.01.2026", "16.01.2026")), "");
  // A short request: the fields never all came.
  EXPECT_EQ(
      rig.Request("127.0.0.2", EncodeMessage(Days("15.01.2026", "16.01.2026")).substr(0, 100)), "");
  // Each request was over (its connection closed) before the next: none opened one.
  EXPECT_EQ(loggedIn.Connections() + inactive.Connections() + stranger.Connections(), 0u);
}

TEST_F(CallQueryE2eTest, ADatabaseThatCannotBeOpenedEndsTheAnswerAfterTheMode) {
  ASSERT_TRUE(rig.state().consoles.list.Register("127.0.0.2", "admin"));
  QueryConsole console("127.0.0.2", rig.consolePort);
  {
    std::lock_guard lock(rig.state().data.dataLock);
    rig.state().data.settings.general.dbFolder = db.folder() + "/nowhere";
  }
  EXPECT_EQ(Query("127.0.0.2", Days("15.01.2026", "16.01.2026")), "");
  const auto got = console.Wait();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->letter, 'f');
  EXPECT_FALSE(got->complete);
  EXPECT_NE(ReadWholeFile(rig.managerDir() + "/SNService.log").find("Запрос звонков"),
            std::string::npos);
}

TEST_F(CallQueryE2eTest, WithoutTheDatabaseTheStoreIsScannedInTheUsersScope) {
  const std::string recFolder = rig.root() + "store";
  {
    std::lock_guard lock(rig.state().data.dataLock);
    rig.state().data.settings.general.useDb = false;
    rig.state().data.settings.general.recFolder = recFolder;
  }
  // Two recordings as the manager stores them: VB audio of 3 seconds and the trailer.
  std::filesystem::create_directories(recFolder + "/VoiceData/20260115");
  for (const auto& [name, ext] : {std::pair{"L1100000.wav", "101"}, {"L2110000.wav", "102"}})
    WriteWholeFile(recFolder + "/VoiceData/20260115/" + name,
                   PcmMonoHeader(24036, 24000) + std::string(24000, '\x80') +
                       RecordingTrailer(BuildTagText("5551234", ext, "")));
  const struct {
    const char* address;
    const char* user;
    std::vector<std::string> calls;
  } cases[] = {
      {"127.0.0.2", "admin", {"L1:101", "L2:102"}},
      {"127.0.0.3", "olga", {"L1:101"}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(rig.state().consoles.list.Register(c.address, c.user));
    QueryConsole console(c.address, rig.consolePort);
    EXPECT_EQ(Query(c.address, Days("15.01.2026", "16.01.2026")), "");
    const auto got = console.Wait();
    ASSERT_TRUE(got.has_value()) << c.user;
    ASSERT_TRUE(got->complete) << c.user;
    EXPECT_FALSE(got->answer.fromDatabase);
    std::vector<std::string> calls;
    for (const auto& r : got->answer.scanned) {
      calls.push_back(r.line + ":" + r.extensions);
      EXPECT_EQ(r.duration, "00:00:03");
    }
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls, c.calls) << c.user;
  }
}

}  // namespace
}  // namespace sn::test
