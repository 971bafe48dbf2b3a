#include "console/session/login_exchange.h"

#include <gtest/gtest.h>

#include "common/settings/language_table.h"
#include "fake_data_server.h"
#include "login_reply_fixture.h"

namespace sn::console {
namespace {

using test::FakeDataServer;
using test::Field;
using test::StandardLoginReply;

LoginInput InputFor(const FakeDataServer& server, std::string user = "  ivanov ",
                    std::string password = " secret ") {
  LoginInput in;
  in.userTyped = std::move(user);
  in.passwordTyped = std::move(password);
  in.hostTyped = " 127.0.0.1 ";
  in.port = server.port();
  in.readTimeout = std::chrono::milliseconds(2000);
  return in;
}

TEST(LoginExchange, AScriptedLoginFillsTheSessionFieldByField) {
  FakeDataServer server;
  server.Reply('a', StandardLoginReply().Bytes());
  LoginResult r = RunLogin(InputFor(server));
  ASSERT_EQ(r.outcome, LoginOutcome::kAccepted) << r.detail;
  const Session& s = r.session;

  // The request: the command field, then name and password trimmed, 100 bytes each.
  auto requests = server.RequestsOf('a');
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].bytes, std::string("a\0", 2) + Field("ivanov", 100) + Field("secret", 100));

  EXPECT_TRUE(s.loggedIn);
  EXPECT_EQ(s.serverHost, "127.0.0.1");
  EXPECT_TRUE(s.serverIsLocal);
  EXPECT_EQ(s.loginPassword, "secret");

  // Two of three languages: "Deutsch" has one text too few.
  ASSERT_EQ(s.languages.size(), 2u);
  EXPECT_EQ(s.languages[0].name, "Русский");
  EXPECT_EQ(s.languages[1].name, "English");
  EXPECT_EQ(s.languages[1].texts[1], "DEVICES/LINES");
  EXPECT_EQ(s.currentLanguage, 0);  // the remembered "Русский"
  EXPECT_EQ(s.Text(144), "Неправильное имя или пароль!");

  ASSERT_EQ(s.users.size(), 3u);
  EXPECT_EQ(s.users[0].name, "Administrator");
  EXPECT_FALSE(s.users[0].active);  // the administrator's flags stay false
  EXPECT_EQ(s.users[0].description, "Администратор системы");
  EXPECT_TRUE(s.users[1].active && s.users[1].online && s.users[1].settings);
  EXPECT_FALSE(s.users[1].deleteRecords);
  EXPECT_EQ(s.users[1].allowedLines, "101;102");
  EXPECT_TRUE(s.users[1].password.empty());
  EXPECT_FALSE(s.users[2].active);
  EXPECT_TRUE(s.users[2].deleteRecords);
  EXPECT_FALSE(s.isAdmin);
  EXPECT_TRUE(s.mayListenOnline && s.mayChangeSettings);
  EXPECT_FALSE(s.mayDeleteRecords);

  // Lines: the port counter restarts with the second recorder; one panel per recorder.
  ASSERT_EQ(s.lineRows.size(), 5u);
  std::vector<int> ports;
  for (auto& row : s.lineRows) ports.push_back(row.port);
  EXPECT_EQ(ports, (std::vector<int>{1, 2, 3, 1, 2}));
  EXPECT_EQ(s.lineSerials[3], "ZOVRAK_VB200002");
  EXPECT_EQ(s.lineRows[1].name, "Бухгалтерия");
  EXPECT_EQ(s.connectedLines, (std::vector<int>{0, 1, 3, 4}));
  EXPECT_EQ(s.recordingLines, (std::vector<int>{1, 3}));
  EXPECT_EQ(s.lineRows[1].extension, "204");
  EXPECT_EQ(s.lineRows[1].numberText, "Вх.: ...");          // incoming, no number
  EXPECT_EQ(s.lineRows[3].numberText, "Исх.: 4957778899");  // outgoing
  EXPECT_EQ(s.lineRows[2].numberText, "");                  // a call, but not recording
  EXPECT_EQ(s.lineDialModes, (std::vector<int>{0, 0, 0, 1, 2}));
  EXPECT_EQ(s.listenRow, -1);
  EXPECT_TRUE(s.hasLines);
  ASSERT_EQ(s.devicePanels.size(), 2u);
  EXPECT_TRUE(s.devicePanels[0].connected);
  // VA idle values "256": both boxes empty; signal "-".
  EXPECT_FALSE(s.devicePanels[0].hasIdleValues);
  EXPECT_EQ(s.devicePanels[0].idleA, "");
  EXPECT_TRUE(s.devicePanels[0].signalMissing);

  EXPECT_TRUE(s.autostart);
  EXPECT_FALSE(s.startWithConsole);
  EXPECT_TRUE(s.trayOn);
  EXPECT_EQ(s.recFolder, "/srv/Sonaro");
  EXPECT_TRUE(s.useDb);
  EXPECT_EQ(s.dbFolder, "/srv/Sonaro/db");
  EXPECT_EQ(s.minLen, 5);
  EXPECT_EQ(s.keepDays, 30);
  EXPECT_EQ(s.sizeLimit, 90);
  EXPECT_EQ(s.numberMode, 3);
  EXPECT_EQ(s.recFilter, 0);
  EXPECT_EQ(s.excludeList, "");  // ";" on the wire
  EXPECT_EQ(s.includeList, "");
  EXPECT_TRUE(s.splitTransfers);
  EXPECT_TRUE(s.logging);
  EXPECT_EQ(s.hiddenNumbers, "100;101");

  EXPECT_EQ(s.vbFormat.formatTag, 6);
  EXPECT_EQ(s.vbFormat.avgBytesPerSec, 8000u);
  EXPECT_EQ(s.vaFormat.bitsPerSample, 16);
  EXPECT_EQ(s.vaFormat.blockAlign, 2);
  EXPECT_EQ(s.vaFormat.samplesPerSec, 8000u);
  ASSERT_EQ(s.vbCodecs.size(), 1u);
  ASSERT_EQ(s.vaCodecs.size(), 2u);
  EXPECT_EQ(s.vaCodecs[1].name, "MPEG Layer-3, 8 kbit/s, 8,000 kHz, mono");
  EXPECT_EQ(s.vaCodecs[0].format.formatTag, 49);

  EXPECT_EQ(s.deviceSerials,
            (std::vector<std::string>{"ZOVRAK_VA100001", "ZOVRAK_VB200002", "ZOVRAK_VC300003"}));
  EXPECT_EQ(s.deviceCtiKinds, (std::vector<bool>{true, false, true}));
}

TEST(LoginExchange, TheRememberedLanguageIsChosenAndTheFirstAdministratorHoldsEveryRight) {
  FakeDataServer server;
  server.Reply('a', StandardLoginReply().Bytes());
  LoginInput in = InputFor(server, "Administrator");
  in.rememberedLanguage = "English";
  LoginResult r = RunLogin(in);
  ASSERT_EQ(r.outcome, LoginOutcome::kAccepted) << r.detail;
  EXPECT_EQ(r.session.currentLanguage, 1);
  EXPECT_EQ(r.session.Text(1), "DEVICES/LINES");
  EXPECT_TRUE(r.session.isAdmin);
  EXPECT_FALSE(r.session.mayChangeSettings);
  EXPECT_TRUE(r.session.MayChangeSettings());
}

TEST(LoginExchange, WithoutAKeptLanguageTheBuiltInTableIsTheOnlyOne) {
  FakeDataServer server;
  auto reply = StandardLoginReply();
  reply.languages = {reply.languages[2]};  // 167 texts
  server.Reply('a', reply.Bytes());
  LoginResult r = RunLogin(InputFor(server));
  ASSERT_EQ(r.outcome, LoginOutcome::kAccepted) << r.detail;
  ASSERT_EQ(r.session.languages.size(), 1u);
  EXPECT_EQ(r.session.languages[0].name, "Русский");
  EXPECT_EQ(r.session.Text(16), "НАСТРОЙКИ УСТРОЙСТВ");
}

TEST(LoginExchange, ARefusalIsToldApart) {
  FakeDataServer server;
  server.Reply('a', "0");
  LoginResult r = RunLogin(InputFor(server));
  EXPECT_EQ(r.outcome, LoginOutcome::kRefused);
  EXPECT_FALSE(r.session.loggedIn);
}

TEST(LoginExchange, ASilentServerIsAConnectionErrorAfterTheReadTimeOut) {
  FakeDataServer server;
  server.Silent('a');
  LoginInput in = InputFor(server);
  in.readTimeout = std::chrono::milliseconds(200);
  LoginResult r = RunLogin(in);
  EXPECT_EQ(r.outcome, LoginOutcome::kConnectionError);
}

TEST(LoginExchange, NoServerIsAConnectionError) {
  FakeDataServer server;
  const uint16_t port = server.port();
  server.Stop();
  LoginInput in = InputFor(server);
  in.port = port;
  EXPECT_EQ(RunLogin(in).outcome, LoginOutcome::kConnectionError);
}

// Replies that break the layout: each is a connection error and leaves no session.
TEST(LoginExchange, ShortOrMalformedRepliesNeverGiveAHalfFilledSession) {
  const std::string whole = StandardLoginReply().Bytes();
  auto badNumber = StandardLoginReply();
  badNumber.settings[4] = "5x";  // minLen
  const struct {
    const char* what;
    std::string reply;
  } cases[] = {
      {"cut in the users", whole.substr(0, 2 * 168 * 90 + 1000)},
      {"cut before the last device", whole.substr(0, whole.size() - 5)},
      {"an oversized language count", test::LoginReplyFixture::WithLanguageCount("999999999")},
      {"a negative language count", test::LoginReplyFixture::WithLanguageCount("-1")},
      {"a number that is not one", badNumber.Bytes()},
      {"a direction that is not a number",
       [] {
         auto r = StandardLoginReply();
         r.lines[1].direction = "x";
         return r.Bytes();
       }()},
  };
  for (const auto& c : cases) {
    FakeDataServer server;
    server.Reply('a', c.reply);
    LoginInput in = InputFor(server);
    in.readTimeout = std::chrono::milliseconds(500);
    LoginResult r = RunLogin(in);
    EXPECT_EQ(r.outcome, LoginOutcome::kConnectionError) << c.what;
    EXPECT_FALSE(r.session.loggedIn) << c.what;
    EXPECT_TRUE(r.session.users.empty() && r.session.languages.empty()) << c.what;
  }
}

TEST(LoginExchange, AnOversizedUserCountIsRefusedBeforeAnyUserIsRead) {
  auto reply = StandardLoginReply();
  std::string bytes = reply.Bytes();
  // The user count follows the language section.
  const size_t at = 1 + 10 + 3 * 30 + 10 + (168 * 2 + 167) * 90;
  ASSERT_EQ(bytes.substr(at, 1), "3");
  bytes.replace(at, 10, Field("2000000000", 10));
  FakeDataServer server;
  server.Reply('a', bytes);
  LoginResult r = RunLogin(InputFor(server));
  EXPECT_EQ(r.outcome, LoginOutcome::kConnectionError);
  EXPECT_NE(r.detail.find("count 2000000000"), std::string::npos) << r.detail;
}

}  // namespace
}  // namespace sn::console
