#include "platform/folder_watcher.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

#include "platform/fake_folder_watcher.h"
#include "support/temp_dir.h"

namespace sn {
namespace {

using Kind = FolderEventKind;

// Waits until the event that names `last` arrived; inotify keeps the order, so everything
// done before it is in hand then.
std::vector<FolderEvent> CollectUntil(FolderWatcher& watcher, const std::string& last) {
  std::vector<FolderEvent> all;
  std::vector<FolderEvent> batch;
  for (;;) {
    if (watcher.Wait(batch) != FolderWatcher::WaitResult::kEvents) return all;
    for (const auto& e : batch) {
      all.push_back(e);
      if (e.name == last) return all;
    }
  }
}

void Touch(const std::string& path) {
  test::WriteWholeFile(path, "x");
}

TEST(FolderWatcher, SeesAddModifyRenameAndRemoveInOrder) {
  test::TempDir dir;
  std::string error;
  auto watcher = WatchFolder(dir.path(), &error);
  ASSERT_NE(watcher, nullptr) << error;

  const std::string growing = "3 05.03.2024 10 15 30 ZOVRAK_VA100001 - 05.wav";
  const std::string done = "0 05.03.2024 10 15 30 ZOVRAK_VA100001 - 05.wav";
  Touch(dir / growing);                                                      // added, modified
  ASSERT_EQ(std::rename((dir / growing).c_str(), (dir / done).c_str()), 0);  // renamed
  { std::ofstream(dir / done, std::ios::app) << "more"; }                    // modified
  ASSERT_EQ(unlink((dir / done).c_str()), 0);                                // removed
  ASSERT_EQ(mkdir((dir / "Линия 1").c_str(), 0755), 0);  // a folder, a UTF-8 name
  Touch(dir / "end");

  const auto events = CollectUntil(*watcher, "end");
  struct Expected {
    Kind kind;
    std::string name;
    bool isFolder;
  } expected[] = {
      {Kind::kAdded, growing, false},       {Kind::kModified, growing, false},
      {Kind::kRenamedFrom, growing, false}, {Kind::kRenamedTo, done, false},
      {Kind::kModified, done, false},       {Kind::kRemoved, done, false},
      {Kind::kAdded, "Линия 1", true},      {Kind::kAdded, "end", false},
  };
  ASSERT_EQ(events.size(), std::size(expected));
  for (size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].kind, expected[i].kind) << i;
    EXPECT_EQ(events[i].name, expected[i].name) << i;
    EXPECT_EQ(events[i].isFolder, expected[i].isFolder) << i;
  }
  EXPECT_NE(events[2].cookie, 0u);
  EXPECT_EQ(events[2].cookie, events[3].cookie);
}

TEST(FolderWatcher, WritesWithoutCloseAreNotReportedUntilTheWriterCloses) {
  test::TempDir dir;
  auto watcher = WatchFolder(dir.path());
  ASSERT_NE(watcher, nullptr);
  const int fd = open((dir / "growing").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "abcd", 4), 4);
  ASSERT_EQ(write(fd, "efgh", 4), 4);
  Touch(dir / "mark");
  close(fd);
  Touch(dir / "end");

  const auto events = CollectUntil(*watcher, "end");
  std::vector<std::pair<Kind, std::string>> got;
  for (const auto& e : events) got.emplace_back(e.kind, e.name);
  const std::vector<std::pair<Kind, std::string>> want = {
      {Kind::kAdded, "growing"},    {Kind::kAdded, "mark"}, {Kind::kModified, "mark"},
      {Kind::kModified, "growing"}, {Kind::kAdded, "end"},
  };
  EXPECT_EQ(got, want);
}

TEST(FolderWatcher, StopFromAnotherThreadEndsTheWait) {
  test::TempDir dir;
  auto watcher = WatchFolder(dir.path());
  ASSERT_NE(watcher, nullptr);
  FolderWatcher::WaitResult result = FolderWatcher::WaitResult::kEvents;
  std::thread waiter([&] {
    std::vector<FolderEvent> events;
    result = watcher->Wait(events);
  });
  watcher->Stop();
  waiter.join();
  EXPECT_EQ(result, FolderWatcher::WaitResult::kStopped);
  // The stop stays: a later wait does not block, even with notices pending.
  Touch(dir / "late");
  std::vector<FolderEvent> events;
  EXPECT_EQ(watcher->Wait(events), FolderWatcher::WaitResult::kStopped);
}

TEST(FolderWatcher, RunEndsWhenItsStopTokenIsStopped) {
  test::TempDir dir;
  auto watcher = WatchFolder(dir.path());
  ASSERT_NE(watcher, nullptr);
  std::vector<std::string> seen;
  FolderWatcher::WaitResult result = FolderWatcher::WaitResult::kEvents;
  std::atomic<bool> sawFile{false};
  std::jthread runner([&](std::stop_token stop) {
    result = watcher->Run(stop, [&](const FolderEvent& e) {
      seen.push_back(e.name);
      if (e.kind == Kind::kModified) sawFile = true;
    });
  });
  Touch(dir / "a");
  while (!sawFile) std::this_thread::yield();
  runner.request_stop();
  runner.join();
  EXPECT_EQ(result, FolderWatcher::WaitResult::kStopped);
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "a"}));
}

TEST(FolderWatcher, QueueOverflowIsReported) {
  unsigned maxQueued = 0;
  std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> maxQueued;
  if (maxQueued == 0 || maxQueued > 65536) GTEST_SKIP() << "queue too large to fill quickly";
  test::TempDir dir;
  auto watcher = WatchFolder(dir.path());
  ASSERT_NE(watcher, nullptr);
  // Each file gives two notices (created, closed after writing).
  for (unsigned i = 0; i < maxQueued / 2 + 16; ++i) {
    const int fd = open((dir / std::to_string(i)).c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    close(fd);
  }
  bool overflow = false;
  std::vector<FolderEvent> events;
  while (!overflow && watcher->Wait(events) == FolderWatcher::WaitResult::kEvents)
    for (const auto& e : events) overflow = overflow || e.kind == Kind::kOverflow;
  EXPECT_TRUE(overflow);
}

TEST(FolderWatcher, RemovedFolderEndsTheWatch) {
  test::TempDir dir;
  const std::string watched = dir / "TempData";
  ASSERT_EQ(mkdir(watched.c_str(), 0755), 0);
  auto watcher = WatchFolder(watched);
  ASSERT_NE(watcher, nullptr);
  ASSERT_EQ(rmdir(watched.c_str()), 0);
  std::vector<FolderEvent> events;
  EXPECT_EQ(watcher->Wait(events), FolderWatcher::WaitResult::kFailed);
  EXPECT_TRUE(events.empty());
}

TEST(FolderWatcher, MissingFolderCannotBeWatched) {
  test::TempDir dir;
  std::string error;
  EXPECT_EQ(WatchFolder(dir / "missing", &error), nullptr);
  EXPECT_NE(error.find("missing"), std::string::npos) << error;
  test::WriteWholeFile(dir / "file", "x");
  EXPECT_EQ(WatchFolder(dir / "file"), nullptr);  // a file is not a folder
}

// Appends one inotify record, its name padded with NULs to `room` bytes.
void AppendRecord(std::string& buffer, int wd, uint32_t mask, uint32_t cookie,
                  const std::string& name, uint32_t room) {
  inotify_event header{};
  header.wd = wd;
  header.mask = mask;
  header.cookie = cookie;
  header.len = room;
  buffer.append(reinterpret_cast<const char*>(&header), sizeof header);
  std::string padded = name;
  padded.resize(room, '\0');
  buffer += padded;
}

TEST(ParseInotifyEvents, DecodesEveryRecordOfABuffer) {
  std::string buffer;
  AppendRecord(buffer, 1, IN_CREATE, 0, "a", 16);
  AppendRecord(buffer, 1, IN_MOVED_FROM, 7, "3b.wav", 16);
  AppendRecord(buffer, 1, IN_MOVED_TO, 7, "0b.wav", 32);
  AppendRecord(buffer, -1, IN_Q_OVERFLOW, 0, "", 0);
  AppendRecord(buffer, 1, IN_DELETE | IN_ISDIR, 0, "d", 16);
  AppendRecord(buffer, 1, IN_CLOSE_WRITE, 0, "e", 16);
  AppendRecord(buffer, 1, IN_OPEN, 0, "not asked for", 16);
  AppendRecord(buffer, 1, IN_IGNORED, 0, "", 0);
  std::string truncated;
  AppendRecord(truncated, 1, IN_CREATE, 0, "cut", 16);
  buffer += truncated.substr(0, truncated.size() - 4);  // a record cut short ends the buffer

  bool ended = false;
  const auto events = ParseInotifyEvents(buffer.data(), buffer.size(), &ended);
  struct Expected {
    Kind kind;
    const char* name;
    uint32_t cookie;
    bool isFolder;
  } expected[] = {
      {Kind::kAdded, "a", 0, false},          {Kind::kRenamedFrom, "3b.wav", 7, false},
      {Kind::kRenamedTo, "0b.wav", 7, false}, {Kind::kOverflow, "", 0, false},
      {Kind::kRemoved, "d", 0, true},         {Kind::kModified, "e", 0, false},
  };
  ASSERT_EQ(events.size(), std::size(expected));
  for (size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].kind, expected[i].kind) << i;
    EXPECT_EQ(events[i].name, expected[i].name) << i;
    EXPECT_EQ(events[i].cookie, expected[i].cookie) << i;
    EXPECT_EQ(events[i].isFolder, expected[i].isFolder) << i;
  }
  EXPECT_TRUE(ended);
}

TEST(ParseInotifyEvents, ShortOrEmptyBuffersGiveNothing) {
  bool ended = false;
  EXPECT_TRUE(ParseInotifyEvents("", 0, &ended).empty());
  const char tiny[8] = {};
  EXPECT_TRUE(ParseInotifyEvents(tiny, sizeof tiny, &ended).empty());
  EXPECT_FALSE(ended);
}

TEST(FakeFolderWatcher, ReturnsPushedBatchesThenStops) {
  FakeFolderWatcher fake;
  fake.Push({{Kind::kRenamedTo, "0a.wav", 1, false}});
  std::vector<FolderEvent> events;
  ASSERT_EQ(fake.Wait(events), FolderWatcher::WaitResult::kEvents);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "0a.wav");
  fake.Fail();
  EXPECT_EQ(fake.Wait(events), FolderWatcher::WaitResult::kFailed);
  fake.Stop();
  EXPECT_EQ(fake.Wait(events), FolderWatcher::WaitResult::kStopped);
}

}  // namespace
}  // namespace sn
