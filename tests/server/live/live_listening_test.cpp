// Live listening: the tail rule, and sessions per console that "l" starts or retargets and
// "s", "j", a failed send or a vanished console end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/protocol/live_and_watchdog.h"
#include "common/protocol/message_codec.h"
#include "common/settings/settings_file.h"
#include "server/live/recording_tail.h"
#include "server_rig.h"
#include "support/console_listener.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace sn::server {
namespace {

using test::ConsoleListener;

// Byte i of every test recording.
char ByteAt(size_t i) {
  return static_cast<char>((i * 7 + i / 251) % 251 + 1);
}
std::string BytesFrom(size_t from, size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = ByteAt(from + i);
  return s;
}
// Grows `path` to `size` bytes of the pattern, in one write session.
void GrowTo(const std::string& path, size_t size) {
  struct stat st {};
  const size_t now = ::stat(path.c_str(), &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << path;
  const std::string more = BytesFrom(now, size - now);
  ASSERT_EQ(::write(fd, more.data(), more.size()), static_cast<ssize_t>(more.size()));
  ::close(fd);
}
// A block of `n` bytes of the pattern from `from`, then zeros up to `block`.
std::string Block(size_t from, size_t n, size_t block) {
  return BytesFrom(from, n) + std::string(block - n, '\0');
}

TEST(RecordingTailTest, BlocksFollowTheTailRuleWithTheFamilysHeader) {
  struct Step {
    const char* file;
    size_t grow;                                    // the file's size before the call; 0 leaves it
    std::optional<std::pair<size_t, size_t>> sent;  // pattern offset and length of the block
  };
  struct Case {
    const char* what;
    size_t block, header;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"VB, 44-byte header",
       8000,
       44,
       {{"a", 8043, std::nullopt},
        {"a", 8044, std::pair{44, 8000}},
        {"a", 0, std::nullopt},  // unchanged
        {"a", 9644, std::pair{8044, 1600}},
        {"a", 30000, std::pair{22000, 8000}},  // more than a block: the newest
        {"b", 8100, std::pair{100, 8000}}}},   // another recording: its last block
      {"VA, 46-byte header",
       16000,
       46,
       {{"a", 16045, std::nullopt},
        {"a", 16046, std::pair{46, 16000}},
        {"a", 17646, std::pair{16046, 1600}}}},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    RecordingTail tail(c.block, c.header);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      if (s.grow != 0) GrowTo(dir / s.file, s.grow);
      const std::optional<std::string> got = tail.Next(dir / s.file);
      ASSERT_EQ(got.has_value(), s.sent.has_value()) << c.what << " step " << i;
      if (got) {
        EXPECT_EQ(*got, Block(s.sent->first, s.sent->second, c.block)) << c.what << i;
      }
    }
    EXPECT_EQ(tail.Next(dir / "missing"), std::nullopt) << c.what;
    // After a reset the unchanged file gives its last block again.
    size_t sizeOfA = 0;
    for (const Step& st : c.steps)
      if (std::string(st.file) == "a" && st.grow != 0) sizeOfA = st.grow;
    tail.Reset();
    EXPECT_EQ(tail.Next(dir / "a"), BytesFrom(sizeOfA - c.block, c.block)) << c.what;
  }
}

// A data server whose admin (.2) and ivan (.3, with the listening right) listen, and olga (.4)
// may not; TempData holds the recordings the test grows.
struct LiveRig {
  LiveRig() {
    SettingsData settings = test::ServerRig::Users();
    settings.users[1].online = true;
    test::WriteWholeFile(rig.managerDir() + "/data", SerializeSettings(settings));
    ::mkdir(spool().c_str(), 0755);
    EXPECT_EQ(rig.Start(), ServerApp::StartResult::kStarted);
    rig.state().consoles.list.Register("127.0.0.2", "admin");
    rig.state().consoles.list.Register("127.0.0.3", "ivan");
    rig.state().consoles.list.Register("127.0.0.4", "olga");
  }
  std::string spool() const { return rig.managerDir() + "/TempData"; }
  std::string Recording(char state, const std::string& serial, const std::string& line) const {
    return spool() + "/" + state + "01.02.2026 10 11 12 " + serial + " - " + line + ".wav";
  }
  std::string Listen(const std::string& from, const std::string& serial, const std::string& line) {
    return rig.Request(from, EncodeMessage(ListenRequest{serial, line}));
  }
  test::ServerRig rig;
};

const std::string kVb = "ZOVRAK_VB100001";
const std::string kVa = "ZOVRAK_VA100001";

// Only a recording is heard: a link under a recording's name is not followed (what it leads to
// never reaches a console), and a pipe is not waited on.
TEST(RecordingTailTest, ALinkOrAPipeIsNoRecording) {
  test::TempDir dir;
  GrowTo(dir / "elsewhere", 9000);
  ASSERT_EQ(::symlink((dir / "elsewhere").c_str(), (dir / "link").c_str()), 0);
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
  RecordingTail tail(8000, 44);
  EXPECT_EQ(tail.Next(dir / "link"), std::nullopt);
  EXPECT_EQ(tail.Next(dir / "pipe"), std::nullopt);
  EXPECT_EQ(tail.Next(dir / "elsewhere"), Block(1000, 8000, 8000));
}

TEST(LiveListeningTest, ListenStreamsTheTargetsTailRetargetsAndStopAnswersAndEnds) {
  LiveRig live;
  ConsoleListener console("127.0.0.2", live.rig.consolePort);
  EXPECT_EQ(live.Listen("127.0.0.2", kVb, "1"), "") << "nothing on the request";
  ASSERT_TRUE(test::WaitUntil([&] { return console.openAudio() == 1; }));

  // A manager's part of the line and another line stream nothing; the growing "3" does.
  GrowTo(live.Recording('1', kVb, "1"), 20000);
  GrowTo(live.Recording('3', kVb, "2"), 20000);
  GrowTo(live.Recording('3', kVb, "1"), 8044);
  ASSERT_TRUE(test::WaitUntil([&] { return console.Audio().size() == 8000; }));
  EXPECT_EQ(console.Audio(), BytesFrom(44, 8000));
  GrowTo(live.Recording('3', kVb, "1"), 9644);
  ASSERT_TRUE(test::WaitUntil([&] { return console.Audio().size() == 16000; }));
  EXPECT_EQ(console.Audio().substr(8000), Block(8044, 1600, 8000));

  // A second "l" switches the running stream: no second connection, line 2 from now on.
  EXPECT_EQ(live.Listen("127.0.0.2", kVb, "2"), "");
  ASSERT_TRUE(test::WaitUntil([&] { return live.rig.state().live.listening.running() == 1; }));
  GrowTo(live.Recording('3', kVb, "1"), 12000);
  GrowTo(live.Recording('3', kVb, "2"), 21000);
  ASSERT_TRUE(test::WaitUntil([&] { return console.Audio().size() == 24000; }));
  EXPECT_EQ(console.Audio().substr(16000), BytesFrom(13000, 8000)) << "line 2's last block";
  EXPECT_EQ(console.audioConnections(), 1);

  EXPECT_EQ(live.rig.Request("127.0.0.2", test::Command('s')), "1");
  ASSERT_TRUE(test::WaitUntil([&] { return console.openAudio() == 0; }));
  EXPECT_EQ(live.rig.state().live.listening.running(), 0u);
  EXPECT_FALSE(live.rig.state().live.listeners.StopAndRemove("127.0.0.2")) << "its record is gone";
  // It listens again at once; "j" ends that stream too.
  EXPECT_EQ(live.Listen("127.0.0.2", kVb, "2"), "");
  ASSERT_TRUE(test::WaitUntil([&] { return console.openAudio() == 1; }));
  EXPECT_EQ(live.rig.Request("127.0.0.2", test::Command('j')), "");
  ASSERT_TRUE(test::WaitUntil([&] { return console.openAudio() == 0; }));
  EXPECT_EQ(console.audioConnections(), 2);
}

TEST(LiveListeningTest, TwoConsolesHearTheirOwnLinesAndOneWithoutTheRightNothing) {
  LiveRig live;
  ConsoleListener admin("127.0.0.2", live.rig.consolePort);
  ConsoleListener ivan("127.0.0.3", live.rig.consolePort);
  ConsoleListener olga("127.0.0.4", live.rig.consolePort);
  live.Listen("127.0.0.2", kVa, "30");
  live.Listen("127.0.0.3", kVb, "4");
  live.Listen("127.0.0.4", kVb, "4");
  ASSERT_TRUE(test::WaitUntil([&] { return admin.openAudio() == 1 && ivan.openAudio() == 1; }));
  GrowTo(live.Recording('3', kVa, "30"), 16046);
  GrowTo(live.Recording('3', kVb, "4"), 8100);
  ASSERT_TRUE(test::WaitUntil(
      [&] { return admin.Audio().size() == 16000 && ivan.Audio().size() == 8000; }));
  EXPECT_EQ(admin.Audio(), BytesFrom(46, 16000));
  EXPECT_EQ(ivan.Audio(), BytesFrom(100, 8000));
  // Both grow: each console gets its own line's new bytes, whoever streamed first.
  GrowTo(live.Recording('3', kVa, "30"), 17646);
  GrowTo(live.Recording('3', kVb, "4"), 8900);
  ASSERT_TRUE(test::WaitUntil(
      [&] { return admin.Audio().size() == 32000 && ivan.Audio().size() == 16000; }));
  EXPECT_EQ(admin.Audio().substr(16000), Block(16046, 1600, 16000));
  EXPECT_EQ(ivan.Audio().substr(8000), Block(8100, 800, 8000));
  EXPECT_EQ(olga.audioConnections(), 0) << "no listening right";
  EXPECT_EQ(live.rig.state().live.listening.running(), 2u);
}

TEST(LiveListeningTest, ConsoleThatClosesItsListenerEndsItsSession) {
  LiveRig live;
  auto ivan = std::make_unique<ConsoleListener>("127.0.0.3", live.rig.consolePort);
  live.Listen("127.0.0.3", kVb, "4");
  ASSERT_TRUE(test::WaitUntil([&] { return ivan->openAudio() == 1; }));
  ivan.reset();  // the console is gone, without "s"
  ASSERT_TRUE(test::WaitUntil([&] { return live.rig.state().live.listening.running() == 0; }));
  EXPECT_FALSE(live.rig.state().live.listeners.StopAndRemove("127.0.0.3")) << "its record is gone";
  // Back again, it listens at once.
  ConsoleListener again("127.0.0.3", live.rig.consolePort);
  live.Listen("127.0.0.3", kVb, "4");
  ASSERT_TRUE(test::WaitUntil([&] { return again.openAudio() == 1; }));
}

}  // namespace
}  // namespace sn::server
