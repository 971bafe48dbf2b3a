#include "platform/service_control.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>

#include "helper_process.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace sn {
namespace {

// A root whose SNService/SNService is the helper program standing in for the service.
class DirectServiceControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(mkdir((root_ / "SNService").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((root_ / "SNManager").c_str(), 0755), 0);
    std::filesystem::copy_file(test::HelperProgram(), program_);
    chmod(program_.c_str(), 0755);
  }

  test::TempDir root_;
  const std::string program_ = root_ / "SNService/SNService";
  const std::string pidFile_ = root_ / "SNManager/SNService.pid";
  const std::string startTypeFile_ = root_ / "registry.conf";
  LinuxProcesses processes_;
  std::unique_ptr<ServiceControl> control_ =
      MakeDirectServiceControl(root_.path(), startTypeFile_, processes_, std::chrono::seconds{20});
};

TEST_F(DirectServiceControlTest, StartsRunsAndStopsTheService) {
  const std::string stopFile = root_ / "stopped";
  const std::string readyFile = root_ / "ready";
  setenv("SN_HELPER_STOP_FILE", stopFile.c_str(), 1);
  setenv("SN_HELPER_READY_FILE", readyFile.c_str(), 1);
  EXPECT_FALSE(control_->IsRunning());
  std::string error;
  ASSERT_TRUE(control_->Start(&error)) << error;
  unsetenv("SN_HELPER_STOP_FILE");
  unsetenv("SN_HELPER_READY_FILE");
  EXPECT_TRUE(control_->IsRunning());
  const pid_t pid = std::stoi(test::ReadWholeFile(pidFile_));
  EXPECT_EQ(processes_.FindByExecutable(program_), std::vector<pid_t>{pid});

  // Starting a running service starts no second copy.
  EXPECT_TRUE(control_->Start(&error)) << error;
  EXPECT_EQ(processes_.FindByExecutable(program_), std::vector<pid_t>{pid});

  // Stopped once it answers signals (a stop before that would end it without its ordered stop).
  ASSERT_TRUE(test::WaitUntil([&] { return test::FileExists(readyFile); }));
  ASSERT_TRUE(control_->Stop(&error)) << error;
  EXPECT_FALSE(control_->IsRunning());
  EXPECT_FALSE(test::FileExists(pidFile_));
  EXPECT_EQ(test::ReadWholeFile(stopFile), "stopped");  // it ran its ordered stop
  EXPECT_TRUE(control_->Stop(&error));                  // stopping a stopped service is fine
}

TEST_F(DirectServiceControlTest, AStalePidFileIsNotTheService) {
  // The pid of a live process that is not the service (this test).
  test::WriteWholeFile(pidFile_, std::to_string(getpid()) + "\n");
  EXPECT_FALSE(control_->IsRunning());
  EXPECT_TRUE(control_->Stop());  // and it is left alone
  EXPECT_FALSE(test::FileExists(pidFile_));
  for (const char* junk : {"", "abc", "-5", "0", "99999999999"}) {
    test::WriteWholeFile(pidFile_, junk);
    EXPECT_FALSE(control_->IsRunning()) << junk;
  }
  // A pipe under its name is no pid file and is not waited on; a stop removes it.
  ::unlink(pidFile_.c_str());
  ASSERT_EQ(::mkfifo(pidFile_.c_str(), 0644), 0);
  EXPECT_FALSE(control_->IsRunning());
  EXPECT_TRUE(control_->Stop());
  EXPECT_FALSE(test::FileExists(pidFile_));
}

TEST_F(DirectServiceControlTest, StartFailsWithoutTheProgram) {
  ASSERT_EQ(unlink(program_.c_str()), 0);
  std::string error;
  EXPECT_FALSE(control_->Start(&error));
  EXPECT_NE(error.find("SNService"), std::string::npos) << error;
  EXPECT_FALSE(test::FileExists(pidFile_));
}

TEST_F(DirectServiceControlTest, StartTypeIsKeptInItsFileBesideOtherLines) {
  EXPECT_EQ(control_->GetStartType(), ServiceStartType::kManual);  // no file yet
  test::WriteWholeFile(startTypeFile_, "path=/opt/Sonaro4\ntrey=1\n");
  EXPECT_EQ(control_->GetStartType(), ServiceStartType::kManual);

  ASSERT_TRUE(control_->SetStartType(ServiceStartType::kAutomatic));
  EXPECT_EQ(control_->GetStartType(), ServiceStartType::kAutomatic);
  EXPECT_EQ(test::ReadWholeFile(startTypeFile_),
            "path=/opt/Sonaro4\ntrey=1\nstarttype=automatic\n");

  ASSERT_TRUE(control_->SetStartType(ServiceStartType::kManual));
  EXPECT_EQ(control_->GetStartType(), ServiceStartType::kManual);
  EXPECT_EQ(test::ReadWholeFile(startTypeFile_), "path=/opt/Sonaro4\ntrey=1\nstarttype=manual\n");
  // No temporary file is left beside it.
  EXPECT_EQ(test::ListFolder(root_.path()),
            (std::vector<std::string>{"SNManager", "SNService", "registry.conf"}));
}

TEST_F(DirectServiceControlTest, StartTypeThatCannotBeWrittenIsAnError) {
  auto control = MakeDirectServiceControl(root_.path(), root_ / "missing/registry.conf");
  std::string error;
  EXPECT_FALSE(control->SetStartType(ServiceStartType::kAutomatic, &error));
  EXPECT_FALSE(error.empty());
}

TEST(InstalledUnit, ServesOnlyTheRootItStarts) {
  test::TempDir dir;
  ASSERT_EQ(mkdir((dir / "root 1%").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir / "other").c_str(), 0755), 0);
  const std::string unit = dir / "SNService.service";
  test::WriteWholeFile(
      unit, "[Service]\nExecStart=\"" + dir.path() + "/root 1%%/SNService/SNService\"\n");
  EXPECT_TRUE(InstalledUnitServesRoot(dir / "root 1%", unit));
  EXPECT_TRUE(InstalledUnitServesRoot(dir / "root 1%/", unit));
  EXPECT_TRUE(InstalledUnitServesRoot(dir / "other/../root 1%", unit));
  EXPECT_FALSE(InstalledUnitServesRoot(dir / "other", unit));
  EXPECT_FALSE(InstalledUnitServesRoot("", unit));
  EXPECT_FALSE(InstalledUnitServesRoot(dir / "root 1%", dir / "missing.service"));
}

}  // namespace
}  // namespace sn
