// The spool watcher: what a change in TempData means, "b" and "d" with the recordings in
// progress, and the new-call notices read, deleted and pushed as "a" to whom may see them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>

#include "common/protocol/message_codec.h"
#include "common/recording/play_notice.h"
#include "common/recording/recording_trailer.h"
#include "common/recording/spool_name.h"
#include "common/settings/settings_file.h"
#include "common/system/named_locks.h"
#include "common/system/named_timed_lock.h"
#include "common/text/text_codec.h"
#include "common/text/trimmed.h"
#include "fake_console.h"
#include "platform/fake_folder_watcher.h"
#include "server/calls/call_visibility.h"
#include "server/watchers/spool_event.h"
#include "server/watchers/thread_scan.h"
#include "server_rig.h"
#include "support/console_listener.h"
#include "support/loopback.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace sn::server {
namespace {

using Kind = SpoolEvent::Kind;
using test::ConsoleListener;

// "3dd.mm.yyyy hh mm ss SERIAL": the 36 bytes before " - <channel>.wav".
std::string Head(char state, const std::string& serial = "ZOVRAK_VB100001") {
  return std::string(1, state) + "01.02.2026 10 11 12 " + serial;
}
std::string Name(char state, const std::string& channel,
                 const std::string& serial = "ZOVRAK_VB100001") {
  return Head(state, serial) + " - " + channel + ".wav";
}

TEST(SpoolEventTest, ClassificationByNameLengthInItsCodePageActionAndFirstCharacter) {
  struct Case {
    FolderEventKind action;
    std::string name;
    Kind kind;
    std::string serial, channel;
  };
  const std::string serial = "ZOVRAK_VB100001";
  const Case cases[] = {
      {FolderEventKind::kAdded, Name('3', "2"), Kind::kStarted, serial, "2"},
      {FolderEventKind::kAdded, Name('3', "42", "ZOVRAK_VC100001"), Kind::kStarted,
       "ZOVRAK_VC100001", "42"},
      {FolderEventKind::kRenamedTo, Name('0', "2"), Kind::kFinished, serial, "2"},
      {FolderEventKind::kModified, Name('3', "2"), Kind::kGrowing, serial, "2"},
      {FolderEventKind::kRemoved, Name('3', "2"), Kind::kIgnored, "", ""},
      {FolderEventKind::kRenamedFrom, Name('3', "2"), Kind::kIgnored, "", ""},
      // The manager's parts.
      {FolderEventKind::kAdded, Name('1', "2"), Kind::kIgnored, "", ""},
      {FolderEventKind::kRenamedTo, Name('1', "2"), Kind::kIgnored, "", ""},
      // Its filing journals and their hidden temporaries.
      {FolderEventKind::kRenamedTo, JournalName(Name('0', "2")), Kind::kIgnored, "", ""},
      {FolderEventKind::kAdded, "." + JournalName(Name('0', "2")) + ".tmp", Kind::kIgnored, "", ""},
      // 41 bytes in 1251 (42 in UTF-8) counts; 40 in 1251 (41 in UTF-8) does not.
      {FolderEventKind::kAdded, Head('3') + "Ж.wav", Kind::kStarted, serial, ""},
      {FolderEventKind::kAdded, Head('3').substr(0, 35) + "Ж.wav", Kind::kIgnored, "", ""},
      {FolderEventKind::kAdded, Head('3') + " .wav", Kind::kStarted, serial, ""},
      {FolderEventKind::kAdded, Head('3') + ".wav", Kind::kIgnored, "", ""},
      // A channel that is not a number is still sent as written.
      {FolderEventKind::kRenamedTo, Name('0', "x"), Kind::kFinished, serial, "x"},
      // Notices: "play" and one or two digits, when written.
      {FolderEventKind::kModified, "play7", Kind::kNotice, "", ""},
      {FolderEventKind::kModified, "play89", Kind::kNotice, "", ""},
      {FolderEventKind::kModified, "play0", Kind::kNotice, "", ""},
      {FolderEventKind::kAdded, "play7", Kind::kIgnored, "", ""},
      {FolderEventKind::kModified, "play123", Kind::kIgnored, "", ""},
      {FolderEventKind::kModified, "play", Kind::kIgnored, "", ""},
      {FolderEventKind::kModified, "play7x", Kind::kIgnored, "", ""},
      {FolderEventKind::kModified, "pfoo", Kind::kIgnored, "", ""},
  };
  for (const Case& c : cases) {
    FolderEvent e{c.action, c.name, 0, false};
    const SpoolEvent got = ClassifySpoolEvent(e);
    EXPECT_EQ(got.kind, c.kind) << c.name;
    if (c.kind == Kind::kIgnored || c.kind == Kind::kNotice) continue;
    EXPECT_EQ(got.serial, c.serial) << c.name;
    EXPECT_EQ(got.channel, c.channel) << c.name;
  }
  FolderEvent folder{FolderEventKind::kAdded, Name('3', "2"), 0, true};
  EXPECT_EQ(ClassifySpoolEvent(folder).kind, Kind::kIgnored) << "a folder is no recording";
  EXPECT_EQ(ChannelNumber("42"), 42);
  EXPECT_EQ(ChannelNumber("256"), std::nullopt);
  EXPECT_EQ(ChannelNumber("5."), std::nullopt);
}

TEST(CallVisibilityTest, AdministratorEmptyListsAndMatchingItemsSeeTheCall) {
  auto user = [](const char* name, bool active, const char* lines) {
    return CallScope{name, active, lines};
  };
  const std::vector<CallScope> users = {user("admin", true, "555"), user("ivan", true, "101-103"),
                                        user("olga", true, ""), user("petr", false, ""),
                                        user("zoya", true, "0101")};
  struct Case {
    const char* user;
    const char* extensions;
    bool sees;
  };
  const Case cases[] = {
      {"admin", "", true},       {"admin", "999", true}, {"ivan", "102", true},
      {"ivan", "200,103", true}, {"ivan", "104", false}, {"ivan", "", false},
      {"olga", "", true},        {"olga", "7", true},    {"petr", "", false},
      {"zoya", "101", false},    {"zoya", "0101", true}, {"nobody", "101", false},
      {"Ivan", "101", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MaySeeCall(users, c.user, c.extensions), c.sees) << c.user << " " << c.extensions;
}

// A data server's state over a temporary root with TempData, its consoles on `port`.
struct StateRig {
  StateRig()
      : port(test::UnusedPortOn({"127.0.0.2"})),
        state({dir.path() + "/", dir.path(), dir.path()}, TextLog(dir / "SNService.log", 1),
              PasswordHashLimits::Minimum(), Pushes(port)) {
    ::mkdir(spool().c_str(), 0755);
  }
  static PushDelivery::Options Pushes(uint16_t port) {
    PushDelivery::Options o;
    o.port = port;
    o.connectTimeout = std::chrono::milliseconds(500);
    o.ackTimeout = std::chrono::milliseconds(500);
    return o;
  }
  std::string spool() const { return dir.path() + "/TempData"; }
  std::vector<ActiveRecordings::Entry> Active() {
    std::lock_guard lock(state.data.dataLock);
    return state.data.activeRecordings.entries();
  }
  test::TempDir dir;
  uint16_t port;
  ServerState state;
};

std::string EventFields(const std::string& serial, const std::string& channel) {
  return Encode(RecordingEventPush{serial, channel});
}

TEST(ThreadScanTest, StartsAndFinishesPushAndKeepTheRecordingsInProgress) {
  StateRig rig;
  const std::string va = "ZOVRAK_VA100001";
  // Present at start: a recording in progress, a finished one, a part.
  test::WriteWholeFile(rig.spool() + "/" + Name('3', "2", va), "");
  test::WriteWholeFile(rig.spool() + "/" + Name('0', "3", va), "");
  test::WriteWholeFile(rig.spool() + "/" + Name('1', "4", va), "");
  ConsoleListener console("127.0.0.2", rig.port);
  rig.state.consoles.list.Register("127.0.0.2", "admin");
  auto* watcher = new FakeFolderWatcher;
  ThreadScan scan(
      {rig.state, rig.state.data, rig.state.consoles.pushes, rig.state.live.spoolChanges},
      std::unique_ptr<FolderWatcher>(watcher), std::make_unique<InProcessLock>(), SystemClock(),
      {});
  using E = ActiveRecordings::Entry;
  EXPECT_EQ(rig.Active(), (std::vector<E>{{va, 2}}));

  auto batch = [&](FolderEventKind kind, const std::string& name) {
    watcher->Push({FolderEvent{kind, name, 0, false}});
  };
  // While the first scan lasts, a written recording counts; a written "0" file does not.
  batch(FolderEventKind::kModified, Name('3', "5", va));
  batch(FolderEventKind::kModified, Name('0', "6", va));
  batch(FolderEventKind::kAdded, Name('3', "7", va));
  ASSERT_TRUE(
      test::WaitUntil([&] { return console.Pushes().size() == 1 && rig.Active().size() == 3; }));
  EXPECT_EQ(rig.Active(), (std::vector<E>{{va, 2}, {va, 5}, {va, 7}}));
  EXPECT_FALSE(scan.firstScan());
  batch(FolderEventKind::kModified, Name('3', "8", va));  // after the first event: nothing
  batch(FolderEventKind::kAdded, Name('3', "7", va));     // listed already: "b" again
  batch(FolderEventKind::kRenamedTo, Name('0', "2", va));
  batch(FolderEventKind::kRenamedTo, Name('0', "9", va));  // not listed: "d" all the same
  batch(FolderEventKind::kAdded, Name('1', "9", va));      // a part: nothing
  batch(FolderEventKind::kRenamedTo, Name('0', "x", va));  // not a number: pushed only
  ASSERT_TRUE(test::WaitUntil([&] { return console.Pushes().size() == 5; }));
  EXPECT_EQ(rig.Active(), (std::vector<E>{{va, 5}, {va, 7}}));
  const std::vector<ConsoleListener::Push> pushes = console.Pushes();
  const std::vector<std::pair<char, std::string>> expected = {{'b', EventFields(va, "7")},
                                                              {'b', EventFields(va, "7")},
                                                              {'d', EventFields(va, "2")},
                                                              {'d', EventFields(va, "9")},
                                                              {'d', EventFields(va, "x")}};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(pushes[i].letter, expected[i].first) << i;
    EXPECT_EQ(pushes[i].fields, expected[i].second) << i;
  }
  // Dropped notices: the list is rebuilt from what the spool holds.
  test::WriteWholeFile(rig.spool() + "/" + Name('3', "11", va), "");
  watcher->Push({FolderEvent{FolderEventKind::kOverflow, "", 0, false}});
  const std::vector<E> relisted = {{va, 2}, {va, 11}};
  EXPECT_TRUE(test::WaitUntil([&] { return rig.Active() == relisted; }));
}

std::string Notice(int number, const std::string& extensions, const std::string& callerId) {
  PlayNoticeFields f;
  f.serial = "ZOVRAK_VA100001";
  f.channel = "07";
  f.lineName = "Приёмная";
  f.start = "01.02.2026 10 11 12";
  f.durationSeconds = 65;
  f.tagText = BuildTagText("8495" + std::to_string(number), extensions, callerId);
  return BuildPlayNotice(f);
}

// A data server whose users see: admin all, ivan 101-103, olga everything (empty list), petr
// nothing (deactivated), zoya 0101; consoles on .2 to .6.
struct NoticeRig {
  NoticeRig() {
    rig.consolePort = test::UnusedPortOn(kAddresses);
    SettingsData settings = test::ServerRig::Users();
    settings.users[1].allowedLines = "101-103";
    settings.users[3].allowedLines = "";
    UserData zoya = settings.users[3];
    zoya.name = "zoya";
    zoya.allowedLines = "0101";
    settings.users.push_back(zoya);
    test::WriteWholeFile(rig.managerDir() + "/data", SerializeSettings(settings));
    ::mkdir(spool().c_str(), 0755);
  }
  std::string spool() const { return rig.managerDir() + "/TempData"; }
  // The manager's own writer, under the machine-wide "muaddtofile".
  PlayNoticeWriter::Result Write(const std::string& notice) { return writer.Write(notice); }
  inline static const std::vector<std::string> kAddresses = {"127.0.0.2", "127.0.0.3", "127.0.0.4",
                                                             "127.0.0.5"};
  test::ServerRig rig;
  NamedTimedLock lock{MachineLocksFolder(rig.managerDir()), kNoticeLockName};
  PlayNoticeWriter writer{spool(), lock};
};

TEST(ThreadScanTest, NoticeReachesOnlyTheConsolesWhoseUserMaySeeTheCallAndIsDeleted) {
  NoticeRig n;
  ASSERT_EQ(n.rig.Start(), ServerApp::StartResult::kStarted);
  std::vector<std::unique_ptr<ConsoleListener>> consoles;
  const char* users[] = {"admin", "ivan", "zoya", "petr"};
  for (size_t i = 0; i < NoticeRig::kAddresses.size(); ++i) {
    consoles.push_back(
        std::make_unique<ConsoleListener>(NoticeRig::kAddresses[i], n.rig.consolePort));
    n.rig.state().consoles.list.Register(NoticeRig::kAddresses[i], users[i]);
  }
  ASSERT_EQ(n.Write(Notice(7, "102,200", "74951234567")), PlayNoticeWriter::Result::kWritten);
  ASSERT_TRUE(test::WaitUntil([&] {
    return consoles[0]->FieldsOf('a').size() == 1 && consoles[1]->FieldsOf('a').size() == 1;
  }));
  EXPECT_FALSE(test::FileExists(n.spool() + "/play1"));
  ASSERT_TRUE(test::WaitUntil([&] { return n.rig.state().consoles.pushes.Idle(); },
                              std::chrono::milliseconds(5000)));

  NewCallRecordPush expected;
  expected.serial = "ZOVRAK_VA100001";
  expected.channel = "07";
  expected.lineName = "Приёмная        ";
  expected.dateTime = "01.02.2026 10 11 12";
  expected.duration = "00 01 05";
  expected.number = "84957";
  expected.extensions = "102,200";
  expected.callerId = "74951234567";
  for (size_t i = 0; i < consoles.size(); ++i) {
    const std::vector<std::string> got = consoles[i]->FieldsOf('a');
    const bool sees = i < 2;  // admin and ivan (102); not zoya (0101), not petr (deactivated)
    ASSERT_EQ(got.size(), sees ? 1u : 0u) << users[i];
    if (!sees) continue;
    const Decoded<NewCallRecordPush> push = Decode<NewCallRecordPush>(got[0]);
    ASSERT_TRUE(push.ok());
    // Blanks as they stand; the console trims them.
    EXPECT_EQ(got[0].substr(32, 30), Utf8ToCp1251("Приёмная        ") + std::string(14, '\0'));
    EXPECT_EQ(push->serial, expected.serial);
    EXPECT_EQ(push->channel, expected.channel);
    EXPECT_EQ(push->dateTime, expected.dateTime);
    EXPECT_EQ(push->duration, expected.duration);
    EXPECT_EQ(push->number, expected.number);
    EXPECT_EQ(push->extensions, expected.extensions);
    EXPECT_EQ(push->callerId, expected.callerId);
    EXPECT_EQ(push->partIndex, 0);
  }
}

TEST(ThreadScanTest, NoticesPresentAtStartAreTakenUp) {
  NoticeRig n;
  test::WriteWholeFile(n.spool() + "/play5", Notice(5, "", ""));
  test::WriteWholeFile(n.spool() + "/play55x", "not a notice");
  ConsoleListener admin("127.0.0.2", n.rig.consolePort);
  n.rig.Make();
  n.rig.state().consoles.list.Register("127.0.0.2", "admin");
  ASSERT_EQ(n.rig.Start(), ServerApp::StartResult::kStarted);
  ASSERT_TRUE(test::WaitUntil([&] { return admin.FieldsOf('a').size() == 1; }));
  EXPECT_FALSE(test::FileExists(n.spool() + "/play5"));
  EXPECT_TRUE(test::FileExists(n.spool() + "/play55x"));
}

// Under a notice's name only a file is read: a link is not followed (what it leads to is never
// pushed) and a pipe does not hold up the notices after it; both are removed.
TEST(ThreadScanTest, ALinkOrAPipeUnderANoticesNameIsRemovedUnread) {
  NoticeRig n;
  const std::string elsewhere = n.rig.managerDir() + "/elsewhere";
  test::WriteWholeFile(elsewhere, Notice(5, "", ""));
  ASSERT_EQ(::symlink(elsewhere.c_str(), (n.spool() + "/play5").c_str()), 0);
  ASSERT_EQ(::mkfifo((n.spool() + "/play6").c_str(), 0644), 0);
  test::WriteWholeFile(n.spool() + "/play7", Notice(7, "", ""));
  ConsoleListener admin("127.0.0.2", n.rig.consolePort);
  n.rig.Make();
  n.rig.state().consoles.list.Register("127.0.0.2", "admin");
  ASSERT_EQ(n.rig.Start(), ServerApp::StartResult::kStarted);
  ASSERT_TRUE(test::WaitUntil([&] {
    return !test::FileExists(n.spool() + "/play5") && !test::FileExists(n.spool() + "/play6") &&
           !test::FileExists(n.spool() + "/play7") && !admin.FieldsOf('a').empty();
  }));
  const std::vector<std::string> got = admin.FieldsOf('a');
  ASSERT_EQ(got.size(), 1u);
  const Decoded<NewCallRecordPush> push = Decode<NewCallRecordPush>(got[0]);
  ASSERT_TRUE(push.ok());
  EXPECT_EQ(TrimmedView(push->number, " "), "84957");
  EXPECT_EQ(test::ReadWholeFile(elsewhere), Notice(5, "", ""));
}

TEST(ThreadScanTest, BusyNoticeLockDelaysTheNoticeButNeverLosesIt) {
  NoticeRig n;
  ConsoleListener admin("127.0.0.2", n.rig.consolePort);
  ASSERT_EQ(n.rig.Start(), ServerApp::StartResult::kStarted);
  n.rig.state().consoles.list.Register("127.0.0.2", "admin");
  {
    // The manager holds the lock while it writes: the notice is not read meanwhile.
    NamedTimedLock manager(MachineLocksFolder(n.rig.managerDir()), kNoticeLockName);
    ASSERT_TRUE(manager.TryLockFor(std::chrono::milliseconds(0)));
    test::WriteWholeFile(n.spool() + "/play3", Notice(3, "", "").substr(0, 100));
    EXPECT_FALSE(test::WaitUntil([&] { return !test::FileExists(n.spool() + "/play3"); },
                                 std::chrono::milliseconds(300)));
    test::WriteWholeFile(n.spool() + "/play3", Notice(3, "", ""));
    manager.Unlock();
  }
  ASSERT_TRUE(
      test::WaitUntil([&] { return admin.FieldsOf('a').size() == 1; }, std::chrono::seconds(15)));
  EXPECT_EQ(Decode<NewCallRecordPush>(admin.FieldsOf('a')[0])->number, "84953");
}

TEST(ThreadScanTest, DeadConsoleDoesNotSlowTheNoticesDown) {
  NoticeRig n;
  ConsoleListener admin("127.0.0.2", n.rig.consolePort);
  test::FakeConsole dead("127.0.0.3", n.rig.consolePort, 270,
                         test::FakeConsole::Kind::kNeverAcknowledges);
  ASSERT_EQ(n.rig.Start(), ServerApp::StartResult::kStarted);
  n.rig.state().consoles.list.Register("127.0.0.3", "olga");
  n.rig.state().consoles.list.Register("127.0.0.2", "admin");
  // 200 notices in a second: each number comes round again after 90 of them, so a notice
  // that waited for a console would be overwritten before it was read.
  constexpr int kNotices = 200;
  for (int i = 0; i < kNotices; ++i) {
    ASSERT_EQ(n.Write(Notice(1000 + i, "", "")), PlayNoticeWriter::Result::kWritten);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(test::WaitUntil([&] { return admin.FieldsOf('a').size() >= kNotices; },
                              std::chrono::seconds(20)));
  std::set<std::string> numbers;
  for (const std::string& fields : admin.FieldsOf('a'))
    numbers.insert(Decode<NewCallRecordPush>(fields)->number);
  EXPECT_EQ(numbers.size(), static_cast<size_t>(kNotices)) << "every notice once";
  for (const std::string& name : test::ListFolder(n.spool()))
    EXPECT_FALSE(IsPlayNoticeName(name)) << name << " left unread";
}

}  // namespace
}  // namespace sn::server
