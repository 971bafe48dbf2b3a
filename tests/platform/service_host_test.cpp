#include "platform/service_host.h"

#include <signal.h>

#include <gtest/gtest.h>
#include <stdexcept>

#include "helper_process.h"
#include "platform/single_instance.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace sn {
namespace {

TEST(ServiceHost, StopSignalRunsTheOrderedStopAndTheProgramExitsZero) {
  for (int signal : {SIGTERM, SIGINT}) {
    test::TempDir dir;
    const pid_t pid = test::SpawnHelper({"host", dir / "ready", dir / "stopped"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(test::WaitUntil([&] { return test::FileExists(dir / "ready"); })) << signal;
    ASSERT_EQ(kill(pid, signal), 0);
    EXPECT_EQ(test::WaitExitStatus(pid), 0) << signal;
    EXPECT_EQ(test::ReadWholeFile(dir / "stopped"), "ordered stop") << signal;
  }
}

TEST(ServiceHost, ASignalInThisProcessStopsTheProgram) {
  ServiceHost host;
  const int status = host.Run([&](std::stop_token stop) {
    EXPECT_FALSE(stop.stop_requested());
    raise(SIGTERM);
    host.WaitForStopSignal();
    return stop.stop_requested() ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
}

TEST(ServiceHost, TheProgramMayRequestItsOwnStop) {
  ServiceHost host;
  EXPECT_FALSE(host.StopToken().stop_requested());
  host.RequestStop();
  host.WaitForStopSignal();
  EXPECT_TRUE(host.StopToken().stop_requested());
}

TEST(ServiceHost, OnlyOneHostPerProcess) {
  ServiceHost host;
  EXPECT_THROW(ServiceHost second, std::logic_error);
}

TEST(SingleInstance, ASecondCopyIsToldItAlreadyRuns) {
  test::TempDir dir;
  const std::string lockFile = dir / "SNService.lock";
  {
    SingleInstance first;
    ASSERT_EQ(first.Acquire(lockFile), SingleInstance::Result::kAcquired);
    EXPECT_TRUE(first.held());
    SingleInstance second;
    EXPECT_EQ(second.Acquire(lockFile), SingleInstance::Result::kAlreadyRunning);
    EXPECT_FALSE(second.held());
    const pid_t pid = test::SpawnHelper({"single", lockFile, dir / "ready"});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(test::WaitExitStatus(pid), 3);
  }
  // Released with its holder.
  SingleInstance again;
  EXPECT_EQ(again.Acquire(lockFile), SingleInstance::Result::kAcquired);
}

TEST(SingleInstance, ALockFileThatCannotBeMadeFails) {
  test::TempDir dir;
  SingleInstance instance;
  EXPECT_EQ(instance.Acquire(dir / "missing/SNService.lock"), SingleInstance::Result::kFailed);
}

}  // namespace
}  // namespace sn
