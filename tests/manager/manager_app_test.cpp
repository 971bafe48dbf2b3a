#include "manager/manager_app.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <atomic>
#include <cstdio>
#include <future>
#include <thread>

#include "fake_workers.h"
#include "platform/service_host.h"
#include "spine_fixtures.h"
#include "support/wait_until.h"

namespace sn::manager {
namespace {

using Journal = std::vector<std::string>;

const char* const kNames[] = {
    "005.03.2024 10 15 30 ZOVRAK_VA100001 - 1.wav",
    "005.03.2024 10 15 31 ZOVRAK_VA100001 - 2.wav",
    "005.03.2024 10 15 32 ZOVRAK_VA100001 - 3.wav",
};

// A manager root with one VA recorder, parts of fakes and the app run on a thread.
class ManagerAppTest : public ::testing::Test {
 protected:
  ManagerAppTest() {
    root.PutSerial(Family::kVA, 0, "ZOVRAK_VA100001");
    root.PutLineName(Family::kVA, 0, 27, "L1");
  }

  PartsMaker Maker() {
    return [this](const ManagerShared& shared) {
      EXPECT_EQ(shared.managerDir, root.managerDir);
      ManagerParts parts;
      parts.readSettings = [this](const std::string& path) {
        EXPECT_EQ(path, root.managerDir + "/data");
        SettingsRead read{SettingsRead::Status::kOk, {}, ""};
        read.settings.numberMode = 3;
        read.settings.keepDays = 7;
        read.settings.recFolder = "/store";
        settingsRead = true;
        return read;
      };
      parts.workers = std::make_unique<test::ForwardingFactory>(workers);
      parts.startWatchdog = [this]() -> std::unique_ptr<Worker> {
        workers.Note("start watchdog");
        return std::make_unique<test::FakeWorkerFactory::FakeWorker>(workers, "watchdog");
      };
      parts.processRecording = [this](const RecordingJob& job) {
        if (!settingsRead) takenBeforeSettings = true;
        std::lock_guard lock(mu);
        ++counts[job.spoolName];
        std::rename((root.spool() + "/" + job.spoolName).c_str(),
                    (root.managerDir + "/" + job.spoolName).c_str());
        return ProcessResult::kDone;
      };
      return parts;
    };
  }

  size_t Processed() {
    std::lock_guard lock(mu);
    size_t n = 0;
    for (const auto& [name, count] : counts) n += count;
    return n;
  }

  test::ManagerRoot root;
  FakeClock clock;
  test::FakeWorkerFactory workers;
  std::atomic<bool> settingsRead{false};
  std::atomic<bool> takenBeforeSettings{false};
  std::mutex mu;
  std::map<std::string, int> counts;
};

TEST_F(ManagerAppTest, TakesWhatWasLeftAfterTheFirstSettingsReadAndStopsInOrder) {
  for (const char* name : kNames) root.PutFile(name);
  root.PutFile("305.03.2024 10 15 33 ZOVRAK_VA100001 - 4.wav");
  // The periodic scan is left to a real clock far in the future: FakeClock sleeps pass at once.
  ManagerApp app(root.managerDir, SystemClock(), Maker(),
                 SpoolWatcherOptions{4, std::chrono::hours(1)});
  std::stop_source stop;
  auto run = std::async(std::launch::async, [&] { return app.Run(stop.get_token()); });
  ASSERT_TRUE(sn::test::WaitUntil([&] { return Processed() >= 3; }));
  stop.request_stop();
  EXPECT_EQ(run.get(), 0);

  EXPECT_FALSE(takenBeforeSettings);
  for (const char* name : kNames) EXPECT_EQ(counts[name], 1) << name;
  EXPECT_EQ(counts.size(), 3u);
  EXPECT_EQ(workers.Take(), (Journal{"start watchdog", "start cti", "start retention 7 100 /store",
                                     "stop cti", "end cti", "stop retention", "end retention",
                                     "stop watchdog", "end watchdog"}));
}

TEST_F(ManagerAppTest, StopSignalEndsTheProgramCleanly) {
  root.PutFile(kNames[0]);
  ManagerApp app(root.managerDir, SystemClock(), Maker(),
                 SpoolWatcherOptions{2, std::chrono::hours(1)});
  std::promise<void> running;
  app.SetOnRunning([&] { running.set_value(); });
  ServiceHost host;
  std::thread signaller([&] {
    running.get_future().wait();
    ASSERT_TRUE(sn::test::WaitUntil([&] { return Processed() == 1; }));
    raise(SIGTERM);
  });
  const int status = host.Run([&](std::stop_token stop) { return app.Run(stop); });
  signaller.join();
  EXPECT_EQ(status, 0);
  const Journal journal = workers.Take();
  ASSERT_FALSE(journal.empty());
  EXPECT_EQ(journal.back(), "end watchdog");
}

TEST_F(ManagerAppTest, OneInstancePerRoot) {
  ManagerApp first(root.managerDir, SystemClock(), Maker(),
                   SpoolWatcherOptions{1, std::chrono::hours(1)});
  std::promise<void> running;
  first.SetOnRunning([&] { running.set_value(); });
  std::stop_source stop;
  auto run = std::async(std::launch::async, [&] { return first.Run(stop.get_token()); });
  running.get_future().wait();

  ManagerApp second(root.managerDir, SystemClock(), [](const ManagerShared&) {
    ADD_FAILURE() << "a second instance made its parts";
    return ManagerParts{};
  });
  std::stop_source neverStopped;
  EXPECT_EQ(second.Run(neverStopped.get_token()), 1);
  EXPECT_NE(root.log().find("уже запущен"), std::string::npos);

  stop.request_stop();
  EXPECT_EQ(run.get(), 0);
}

TEST_F(ManagerAppTest, MissingPartsEndTheProgramWithALogLine) {
  ManagerApp app(root.managerDir, clock, [](const ManagerShared&) { return ManagerParts{}; });
  std::stop_source stop;
  EXPECT_EQ(app.Run(stop.get_token()), 1);
  EXPECT_NE(root.log().find("SNManager"), std::string::npos);
}

}  // namespace
}  // namespace sn::manager
