#include "manager/settings_thread.h"

#include <gtest/gtest.h>

#include "fake_workers.h"
#include "platform/fake_folder_watcher.h"
#include "spine_fixtures.h"
#include "support/wait_until.h"

namespace sn::manager {
namespace {

using Kind = FolderEventKind;
using Journal = std::vector<std::string>;

// Gives the reads the test queues, one per read, and counts them.
class ScriptedReader {
 public:
  void Queue(SettingsRead read) {
    std::lock_guard lock(mu_);
    script_.push_back(std::move(read));
  }
  SettingsReader Reader() {
    return [this](const std::string&) {
      std::lock_guard lock(mu_);
      ++reads_;
      if (script_.empty()) return SettingsRead{SettingsRead::Status::kMissing, {}, ""};
      SettingsRead next = script_.front();
      script_.erase(script_.begin());
      return next;
    };
  }
  int reads() {
    std::lock_guard lock(mu_);
    return reads_;
  }

 private:
  std::mutex mu_;
  std::vector<SettingsRead> script_;
  int reads_ = 0;
};

SettingsRead Ok(int numberMode, int keepDays, const std::string& recFolder = "/store") {
  SettingsRead read{SettingsRead::Status::kOk, {}, ""};
  read.settings.numberMode = numberMode;
  read.settings.keepDays = keepDays;
  read.settings.recFolder = recFolder;
  read.settings.tariffFolder = "/t";
  return read;
}

class SettingsThreadTest : public ::testing::Test {
 protected:
  SettingsThreadTest()
      : log(root.managerDir + "/SNManager.log", 20),
        control(factory, lists, log),
        thread(root.managerDir, cache, control, log, reader.Reader()) {}

  void Start() {
    auto fake = std::make_unique<FakeFolderWatcher>();
    notices = fake.get();
    thread.Start(std::move(fake));
  }
  // Pushes notices, then one more that reads, and waits until that read is done.
  void Notice(std::vector<FolderEvent> batch) {
    const int before = thread.readsDone();
    batch.push_back({Kind::kModified, "data", 0, false});
    notices->Push(std::move(batch));
    ASSERT_TRUE(sn::test::WaitUntil([&] { return thread.readsDone() > before; }));
  }

  test::ManagerRoot root;
  TextLog log;
  test::FakeWorkerFactory factory;
  CallLists lists;
  WorkerControl control;
  SettingsCache cache;
  ScriptedReader reader;
  SettingsThread thread;
  FakeFolderWatcher* notices = nullptr;
};

TEST(SettingsChange, OnlyTheFileNamedDataWrittenOrRenamedIntoPlace) {
  struct Case {
    FolderEvent event;
    bool reads;
  } cases[] = {
      {{Kind::kModified, "data", 0, false}, true},
      {{Kind::kRenamedTo, "data", 0, false}, true},
      {{Kind::kOverflow, "", 0, false}, true},
      {{Kind::kModified, "Data", 0, false}, false},
      {{Kind::kModified, "data1", 0, false}, false},
      {{Kind::kRemoved, "data", 0, false}, false},
      {{Kind::kRenamedFrom, "data", 0, false}, false},
      {{Kind::kRenamedTo, "data", 0, true}, false},
      {{Kind::kModified, "data.tmp", 0, false}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.event.name + " " + std::to_string(static_cast<int>(c.event.kind)));
    EXPECT_EQ(IsSettingsChange(c.event), c.reads);
  }
}

TEST_F(SettingsThreadTest, ReadsAtStartAndOnEveryChangeOfData) {
  reader.Queue(Ok(1, 0));
  Start();  // returns with the first read done
  EXPECT_EQ(reader.reads(), 1);
  ASSERT_TRUE(cache.Snapshot().has_value());
  EXPECT_EQ(cache.Snapshot()->numberMode, 1);
  EXPECT_EQ(factory.Take(), Journal{"start wintariff /t"});

  reader.Queue(Ok(3, 30));
  // Notices of other names cause no read: exactly one more read comes of the batch.
  Notice({{Kind::kModified, "Data", 0, false}, {Kind::kRenamedTo, "data1", 0, false}});
  EXPECT_EQ(reader.reads(), 2);
  EXPECT_EQ(cache.Snapshot()->numberMode, 3);
  EXPECT_EQ(factory.Take(), (Journal{"stop wintariff", "end wintariff", "start cti",
                                     "start retention 30 100 /store"}));
  thread.Stop();
}

TEST_F(SettingsThreadTest, AFileThatCannotBeReadWholeChangesNothing) {
  reader.Queue(Ok(1, 30));
  Start();
  factory.Take();
  reader.Queue(SettingsRead{SettingsRead::Status::kDamaged, Ok(0, 0).settings, "ends in field 12"});
  Notice({});
  reader.Queue(SettingsRead{SettingsRead::Status::kMissing, {}, ""});
  Notice({});
  thread.Stop();
  EXPECT_EQ(cache.Snapshot()->numberMode, 1);
  EXPECT_EQ(cache.Snapshot()->keepDays, 30);
  EXPECT_TRUE(factory.Take().empty());
  EXPECT_TRUE(control.callAccountingRunning());
  EXPECT_TRUE(control.retentionRunning());
  const std::string text = root.log();
  EXPECT_NE(text.find("ends in field 12"), std::string::npos) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
}

TEST_F(SettingsThreadTest, NoFileAtStartKeepsTheEmptyCacheAndStartsNothing) {
  Start();
  thread.Stop();
  EXPECT_FALSE(cache.everRead());
  EXPECT_TRUE(factory.Take().empty());
}

TEST_F(SettingsThreadTest, AThrowingReaderChangesNothing) {
  SettingsThread throwing(root.managerDir, cache, control, log,
                          [](const std::string&) -> SettingsRead { throw std::bad_alloc(); });
  EXPECT_FALSE(throwing.ReadSettings());
  EXPECT_FALSE(cache.everRead());
}

}  // namespace
}  // namespace sn::manager
