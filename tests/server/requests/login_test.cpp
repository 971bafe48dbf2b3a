/*
 * Runs a whole server inside ServerRig, sends it login requests from loopback addresses and checks
 * the raw reply bytes, the wait after repeated failures and behaviour under parallel logins.
 * LoginTest writes the device tables, settings and language database into the manager folder
 * first; StartServer then starts the server on them and feeds it CTI calls, so a test calls it
 * before its first request. The full layout is read once through Cursor, by widths alone, and
 * later tests decode replies with the message codec. A successful login ties the caller's address
 * to a user name in consoles.list, which is why tests use a different address for each console.
 * The last test needs no server and calls the recorder snapshot functions directly.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "common/protocol/login_messages.h"
#include "common/protocol/message_codec.h"
#include "common/settings/device_table.h"
#include "common/settings/language_table.h"
#include "common/settings/password_hash.h"
#include "common/settings/settings_file.h"
#include "common/text/text_codec.h"
#include "manager/server_watchdog.h"
#include "platform/clock.h"
#include "platform/database.h"
#include "platform/registry.h"
#include "server/requests/recorder_snapshot.h"
#include "server_rig.h"
#include "support/temp_dir.h"
#include "table_fixture.h"

namespace sn::server {
namespace {

using test::TableFixture;

// Reads a reply by the widths of the layout alone, not through the message catalogue.
class Cursor {
 public:
  explicit Cursor(std::string bytes) : bytes_(std::move(bytes)) {}
  // The field's bytes before the first zero, as UTF-8, untrimmed.
  std::string Field(size_t width) {
    // substr would quietly return a shorter string near the end, so a reply that is too short has
    // to throw here to fail at the field where it breaks off.
    if (at_ + width > bytes_.size()) throw std::runtime_error("reply ends inside a field");
    std::string raw = bytes_.substr(at_, width);
    at_ += width;
    // The cut comes before the conversion because widths count bytes of the code page: "Склад"
    // takes 5 bytes in the reply but 10 as UTF-8. A field without a zero byte is taken whole.
    return Cp1251ToUtf8(raw.substr(0, raw.find('\0')));
  }
  // std::stoi throws on an empty field, so a number sent as nothing but zero bytes fails the test
  // instead of passing as 0.
  int Number(size_t width) { return std::stoi(Field(width)); }
  bool AtEnd() const { return at_ == bytes_.size(); }
  size_t at() const { return at_; }

 private:
  std::string bytes_;
  // Only Field moves this forward, so the difference between two at() values is the exact size of
  // what was read between them.
  size_t at_ = 0;
};

std::string LoginBytes(const std::string& name, const std::string& password) {
  return EncodeMessage(LoginRequest{name, password});
}

// Field does not trim, so an expected line name must carry the same blanks as the stored bytes.
// The name goes through the stored form and back to UTF-8 to get them.
std::string Padded(const std::string& name) {
  return Cp1251ToUtf8(LineNameBytes(name));
}

class LoginTest : public ::testing::Test {
 protected:
  // One VA with idle 0/0, two VB with a "+" dial byte, one VC, two CTI rows for one line.
  void SetUp() override {
    TableFixture tables(rig_.managerDir());
    tables.PutRecorder(Family::kVA, 1, "ZOVRAK_VA100001", true);  // slot 0 stays free
    tables.Set(Family::kVA, 1, slot::kVaSignal, "+");
    // The reply turns this "-" into "0" in the VA recorder section, while the signal byte set
    // above is sent on as "+".
    tables.Set(Family::kVA, 1, slot::kVaCtiKind, "-");
    tables.Name(Family::kVA, 1, 1, "Секретарь");
    tables.PutRecorder(Family::kVB, 0, "ZOVRAK_VB200001", true);
    // The argument counts lines from 1, and "+" is reported as dial mode "0": VbDialMode(2) makes
    // the second line, j == 1 in the expected list, the only "0" of this recorder.
    tables.Set(Family::kVB, 0, slot::VbDialMode(2), "+");
    tables.Set(Family::kVB, 0, slot::kVbCtiKind, "+");
    tables.Name(Family::kVB, 0, 1, "101");
    // Not connected, so its four lines are expected with "0" in front, yet they are still listed.
    // Its CTI kind byte is left unset on purpose of the check near the end of the reply.
    tables.PutRecorder(Family::kVB, 3, "ZOVRAK_VB200002", false);
    tables.Set(Family::kVB, 3, slot::VbDialMode(1), "+");
    tables.PutRecorder(Family::kVC, 24, "ZOVRAK_VC300001", true);
    tables.Name(Family::kVC, 24, 5, "Склад");

    SettingsData data = test::ServerRig::Users();
    // A folder name with Cyrillic letters also checks the text conversion on the way through the
    // settings file and the reply.
    data.general.recFolder = "/srv/записи";
    data.general.numberMode = 3;
    data.general.minLen = 15;
    data.general.keepDays = 30;
    data.general.useDb = true;
    data.general.splitTransfers = true;
    data.general.hiddenNumbers = "100-105";
    // The explicit length 2 gives the extra bytes the size that cbSize, the last number of the
    // record, announces. fmt2 is not set, so the reply has to show the default for it.
    data.fmt1 =
        StoredAudioFormat{{kFormatTagGsm610, 1, 8000, 1625, 65, 0, 2}, std::string("\x40\x01", 2)};
    test::WriteWholeFile(rig_.managerDir() + "/data", SerializeSettings(data));

    Database db = Database::Create(rig_.managerDir() + "/Language.mdb");
    CreateLanguageTable(db);
  }

  void StartServer() {
    rig_.service.startType = ServiceStartType::kAutomatic;
    ASSERT_TRUE(
        Registry(rig_.registryFile()).WriteNumber(Registry::kServiceKey, "startwithconsole", 1));
    ASSERT_EQ(rig_.Start(), ServerApp::StartResult::kStarted);
    // The calls go straight into the running server's table, so its lock is held. It is released
    // on return, before the test sends a login.
    std::lock_guard lock(rig_.state().lines.lock);
    // "E:101" and "CO101" both name the line "101": the later row is the one shown.
    for (const CtiLineCall& call : {CtiLineCall{"E:101", "1", "101", "5550001", true, true},
                                    CtiLineCall{"E:Склад", "2", "102", "5550002", true, true},
                                    CtiLineCall{"CO101", "3", "101", "5550003", true, false}})
      rig_.state().lines.table.Notify(call);
  }

  test::ServerRig rig_;
};

// Reads the reply strictly from front to back. One wrong width shifts every later field, so the
// sizes checked along the way help to find the section where a mismatch begins.
TEST_F(LoginTest, ReplyHoldsEveryFieldInOrderAndWidth) {
  StartServer();
  Cursor r(rig_.Request("127.0.0.2", LoginBytes("ivan", "x")));

  EXPECT_EQ(r.Field(1), "1");
  ASSERT_EQ(r.Number(10), 1);
  EXPECT_EQ(r.Field(30), "Русский");
  ASSERT_EQ(r.Number(10), kLanguageTextCount);
  EXPECT_EQ(r.Field(90), std::string(BuiltInRussianTexts()[0]));
  // The remaining texts are read only to move the cursor on; skipping one would misplace
  // everything after it.
  for (int i = 1; i < kLanguageTextCount; ++i) r.Field(90);

  ASSERT_EQ(r.Number(10), 4);
  for (const char* name : {"admin", "ivan", "petr", "olga"}) {
    EXPECT_EQ(r.Field(100), name);
    EXPECT_EQ(r.Field(100), "") << "no password goes to a console";
    const bool active = std::string(name) != "petr";
    EXPECT_EQ(r.Field(1), active ? "1" : "0");
    EXPECT_EQ(r.Field(1), "0");  // online
    EXPECT_EQ(r.Field(500), "");
    const bool settings = std::string(name) == "ivan" || std::string(name) == "petr";
    EXPECT_EQ(r.Field(1), settings ? "1" : "0");
    EXPECT_EQ(r.Field(1), "0");  // delete
    EXPECT_EQ(r.Field(500), "");
  }

  // VA 30 lines, VB 2 x 4, VC 8.
  ASSERT_EQ(r.Number(10), 46);
  // What one line record should hold. Without a call the three call fields are not sent as blanks
  // but left out, so records differ in length.
  struct Line {
    const char* connected;
    const char* serial;
    std::string name;
    std::optional<std::array<std::string, 3>> call;
    const char* dialMode;
  };
  std::vector<Line> expected;
  for (int j = 0; j < 30; ++j)
    expected.push_back({"1", "ZOVRAK_VA100001", j == 0 ? Padded("Секретарь") : "", {}, "1"});
  for (int j = 0; j < 4; ++j) {
    std::optional<std::array<std::string, 3>> call;
    // Built from the "CO101" row: its fourth value is the number, its third the second field, and
    // its final false becomes "0".
    if (j == 0) call = std::array<std::string, 3>{"5550003", "101", "0"};  // the newer row
    expected.push_back(
        {"1", "ZOVRAK_VB200001", j == 0 ? Padded("101") : "", call, j == 1 ? "0" : "1"});
  }
  for (int j = 0; j < 4; ++j)
    expected.push_back({"0", "ZOVRAK_VB200002", "", {}, j == 0 ? "0" : "1"});
  for (int j = 0; j < 8; ++j) {
    std::optional<std::array<std::string, 3>> call;
    if (j == 4) call = std::array<std::string, 3>{"5550002", "102", "1"};
    expected.push_back({"1", "ZOVRAK_VC300001", j == 4 ? Padded("Склад") : "", call, "1"});
  }
  for (size_t i = 0; i < expected.size(); ++i) {
    const Line& e = expected[i];
    const size_t start = r.at();
    EXPECT_EQ(r.Field(1), e.connected) << i;
    EXPECT_EQ(r.Field(30), e.serial) << i;
    EXPECT_EQ(r.Field(30), e.name) << i << ": the 16 bytes as stored, blanks included";
    EXPECT_EQ(r.Field(1), "0") << i;  // no recording in progress
    EXPECT_EQ(r.Field(1), e.call ? "1" : "0") << i;
    if (e.call) {
      EXPECT_EQ(r.Field(40), (*e.call)[0]) << i;
      EXPECT_EQ(r.Field(40), (*e.call)[1]) << i;
      EXPECT_EQ(r.Field(2), (*e.call)[2]) << i;
    }
    EXPECT_EQ(r.Field(1), e.dialMode) << i;
    // Without a call 1 + 30 + 30 + 1 + 1 + 1 = 64 bytes; a call adds 40 + 40 + 2 = 82, which gives
    // 146.
    EXPECT_EQ(r.at() - start, e.call ? 146u : 64u) << i;
  }

  EXPECT_EQ(r.Field(1), "1");  // automatic start type
  EXPECT_EQ(r.Field(1), "1");  // startwithconsole
  EXPECT_EQ(r.Field(1), "0");  // trey: no registry value

  const size_t settingsStart = r.at();
  EXPECT_EQ(r.Field(500), "/srv/записи");
  EXPECT_EQ(r.Field(1), "1");  // useDb
  EXPECT_EQ(r.Field(500), "");
  EXPECT_EQ(r.Field(1), "");  // reserved
  EXPECT_EQ(r.Number(10), 15);
  EXPECT_EQ(r.Number(10), 30);
  // Values that SetUp leaves alone, such as this one, are expected as "0" or empty; 15, 30 and 3
  // come from its settings.
  EXPECT_EQ(r.Number(10), 0);
  EXPECT_EQ(r.Number(10), 3);
  EXPECT_EQ(r.Field(500), "");
  EXPECT_EQ(r.Number(10), 0);
  EXPECT_EQ(r.Field(500), "");
  EXPECT_EQ(r.Field(500), "");
  // This flag fills a field of ten bytes, unlike the one-byte flags around it.
  EXPECT_EQ(r.Field(10), "1");  // splitTransfers
  EXPECT_EQ(r.Field(1), "0");   // logging
  EXPECT_EQ(r.Field(500), "100-105");
  // Six texts of 500, six fields of 10 and three of 1 add up to 3063.
  EXPECT_EQ(r.at() - settingsStart, 3063u);

  // fmt1 GSM 6.10, fmt2 the native A-law stereo.
  for (int v : {0x31, 1625, 1, 0, 65, 8000}) EXPECT_EQ(r.Number(10), v);
  // The order differs from the record's: tag, average bytes per second, channels, bits, block
  // size, sample rate. Here that is 6, 16000, 2, 8, 2, 8000.
  for (int v : {6, 16000, 2, 8, 2, 8000}) EXPECT_EQ(r.Number(10), v);

  // Two codec lists follow each other without a count. Each entry is announced by "yes" and holds
  // six numbers and a name; "no" ends the list.
  for (int list = 1; list <= 2; ++list) {
    std::vector<std::string> names;
    std::vector<std::array<int, 3>> seen;
    for (;;) {
      const std::string mark = r.Field(3);
      if (mark == "no") break;
      ASSERT_EQ(mark, "yes");
      std::array<int, 6> f{};
      for (int& v : f) v = r.Number(10);
      EXPECT_GT(f[1], 0);
      // Tag, average rate and channels identify a format, so two entries that differ only in bits
      // would count as a repeat.
      const std::array<int, 3> key{f[0], f[1], f[2]};
      EXPECT_EQ(std::count(seen.begin(), seen.end(), key), 0) << "a format is offered once";
      seen.push_back(key);
      names.push_back(r.Field(100));
    }
    ASSERT_FALSE(names.empty());
    EXPECT_LE(names.size(), 40u);
    if (list == 1) {
      EXPECT_EQ(names[0], "IMA ADPCM (8,000 кГц; 4 бит; Моно)");
    }
  }

  ASSERT_EQ(r.Number(10), 1);
  EXPECT_EQ(r.Field(30), "ZOVRAK_VA100001");
  EXPECT_EQ(r.Field(3), "256");
  EXPECT_EQ(r.Field(3), "256");
  EXPECT_EQ(r.Field(1), "+");
  // The "-" stored as CTI kind arrives as "0"; for the VB recorders below, "+" and an unset byte
  // both arrive as "1".
  EXPECT_EQ(r.Field(1), "0");
  ASSERT_EQ(r.Number(10), 2);
  EXPECT_EQ(r.Field(30), "ZOVRAK_VB200001");
  EXPECT_EQ(r.Field(1), "1");
  EXPECT_EQ(r.Field(30), "ZOVRAK_VB200002");
  EXPECT_EQ(r.Field(1), "1");  // a zero byte is not "-"
  ASSERT_EQ(r.Number(10), 1);
  EXPECT_EQ(r.Field(30), "ZOVRAK_VC300001");
  EXPECT_EQ(r.Field(1), "1");
  // Nothing may follow the last section; extra bytes would otherwise go unnoticed.
  EXPECT_TRUE(r.AtEnd());

  EXPECT_EQ(rig_.state().consoles.list.FindUser("127.0.0.2"), "ivan");
}

// Each case spoils one thing about a login. The refusal is the single byte "0" with nothing after
// it. Four failures from one address stay below the five that are free, so no case has to wait.
TEST_F(LoginTest, WrongCredentialsAreRefusedWithZeroAndRegisterNothing) {
  StartServer();
  struct Case {
    const char* what;
    const char* name;
    const char* password;
  };
  const Case cases[] = {
      {"wrong password", "ivan", "y"},
      {"letter case of the name", "Ivan", "x"},
      {"inactive user", "petr", "x"},
      {"unknown user", "nobody", "x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rig_.Request("127.0.0.3", LoginBytes(c.name, c.password)), "0") << c.what;
    EXPECT_FALSE(rig_.state().consoles.list.FindUser("127.0.0.3")) << c.what;
  }
}

TEST_F(LoginTest, ASixthFailedLoginOfAnAddressIsAnsweredOnlyAfterAWait) {
  StartServer();
  FakeClock clock;
  // The server now takes time from the fake clock, so its waits pass there and the test itself
  // does not last that long.
  rig_.state().clock = &clock;
  auto waited = [&](const char* from, const char* name, const char* password, char answer) {
    const auto before = clock.Monotonic();
    const std::string reply = rig_.Request(from, LoginBytes(name, password));
    // Only the first byte is compared because an accepted login is followed by the whole reply.
    EXPECT_EQ(reply.substr(0, 1), std::string(1, answer)) << from << " " << name;
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock.Monotonic() - before);
  };
  using std::chrono::milliseconds;
  for (int i = 0; i < 5; ++i) {
    // Unknown names count as wrong passwords do; the first one is logged.
    const char* name = i == 0 ? "forged\nline" : i % 2 ? "nobody" : "ivan";
    EXPECT_EQ(waited("127.0.0.3", name, "guess-secret", '0'), milliseconds(0));
  }
  EXPECT_EQ(waited("127.0.0.3", "ivan", "guess-secret", '0'), milliseconds(1000));
  EXPECT_EQ(waited("127.0.0.3", "ivan", "guess-secret", '0'), milliseconds(2000));
  EXPECT_EQ(waited("127.0.0.4", "ivan", "x", '1'), milliseconds(0));  // another address
  // A correct password waits too, and does not end the episode.
  EXPECT_EQ(waited("127.0.0.3", "ivan", "x", '1'), milliseconds(4000));
  // 1000, 2000, 4000, 8000: the accepted login moved the doubling on just as a failed one does.
  EXPECT_EQ(waited("127.0.0.3", "ivan", "guess-secret", '0'), milliseconds(8000));
  clock.Advance(std::chrono::minutes(1));  // a minute without failures ends it
  EXPECT_EQ(waited("127.0.0.3", "ivan", "guess-secret", '0'), milliseconds(0));

  const std::string log = test::ReadWholeFile(rig_.managerDir() + "/SNService.log");
  size_t lines = 0;
  for (size_t at = log.find("127.0.0.3"); at != std::string::npos;
       at = log.find("127.0.0.3", at + 1))
    ++lines;
  EXPECT_EQ(lines, 2u);  // one line for each episode
  EXPECT_EQ(log.find("guess-secret"), std::string::npos);
  // The newline in the name is written as "?", so the entry stays on one line of the log.
  EXPECT_NE(log.find("\"forged?line\""), std::string::npos) << log;
}

TEST(LoginEmptyListTest, AnEmptyUserListAnswersZero) {
  test::ServerRig rig;
  // Replaces the rig's own user list, which has an "admin", and has to happen before Start for the
  // server to come up with no users.
  test::WriteWholeFile(rig.managerDir() + "/data", SerializeSettings(SettingsData{}));
  ASSERT_EQ(rig.Start(), ServerApp::StartResult::kStarted);
  EXPECT_EQ(rig.Request("127.0.0.2", LoginBytes("admin", "x")), "0");
}

TEST(LoginStartTypeTest, AnUnreadableStartTypeSendsZero) {
  test::ServerRig rig;
  // The login must still succeed when the service's start type cannot be read; only the autostart
  // flag falls back to false.
  rig.service.startType = std::nullopt;
  ASSERT_EQ(rig.Start(), ServerApp::StartResult::kStarted);
  const Decoded<LoginReply> reply =
      Decode<LoginReply>(rig.Request("127.0.0.2", LoginBytes("admin", "x")));
  ASSERT_TRUE(reply.ok());
  EXPECT_TRUE(reply->accepted);
  EXPECT_FALSE(reply->autostart);
}

TEST(LoginConcurrencyTest, TenLoginsAtOnceFinishAndTheProbeIsAnsweredMeanwhile) {
  test::ServerRig rig;
  SettingsData data = test::ServerRig::Users();
  // Stores real hashes at the lowest cost, so every login goes through the hash check without
  // making the test slow.
  for (UserData& u : data.users) u.password = HashPassword("x", PasswordHashLimits::Minimum());
  test::WriteWholeFile(rig.managerDir() + "/data", SerializeSettings(data));
  ASSERT_EQ(rig.Start(), ServerApp::StartResult::kStarted);
  std::vector<std::future<std::string>> logins;
  for (int i = 0; i < 10; ++i) {
    const std::string from = "127.0.0." + std::to_string(10 + i);
    // launch::async gives each login its own thread instead of putting it off until get(). The
    // address is captured by value because the loop variable is gone before the thread may use it.
    logins.push_back(std::async(
        std::launch::async, [&rig, from] { return rig.Request(from, LoginBytes("admin", "x")); }));
  }
  manager::TcpServerProbe::Options probe;
  probe.port = rig.port();
  // Asked before any login is collected, so the probe is not held back until the logins are done.
  EXPECT_TRUE(manager::TcpServerProbe(probe).Answered());
  for (auto& login : logins) {
    const Decoded<LoginReply> reply = Decode<LoginReply>(login.get());
    ASSERT_TRUE(reply.ok());
    EXPECT_TRUE(reply->accepted);
  }
  EXPECT_EQ(rig.state().consoles.list.Snapshot()->size(), 10u);
}

TEST(RecorderSnapshotTest, AVcRecordingOnChannel31MarksTheRecordersFifthLine) {
  test::TempDir dir;
  TableFixture tables(dir.path());
  tables.PutRecorder(Family::kVB, 0, "ZOVRAK_VB200001", true);
  tables.PutRecorder(Family::kVC, 2, "ZOVRAK_VC300001", true);
  RecorderSnapshot s = ReadRecorderSnapshot(dir.path());
  // Four lines for the VB recorder and eight for the VC, in that order.
  ASSERT_EQ(s.lines.size(), 12u);
  MarkRecordings(s, [](const std::string& serial, int channel) {
    return (serial == "ZOVRAK_VC300001" && channel == 31) ||
           (serial == "ZOVRAK_VB200001" && channel == 3);
  });
  for (size_t i = 0; i < s.lines.size(); ++i)
    EXPECT_EQ(s.lines[i].recording, i == 2 || i == 4 + 4) << i;
}

}  // namespace
}  // namespace sn::server
