// The removal against the real service of a temporary root (direct backend): the platform
// suite's helper stands in for the service.
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <filesystem>

#include "fixture_root.h"
#include "platform/autorun.h"
#include "platform/processes.h"
#include "platform/service_control.h"
#include "support/wait_until.h"
#include "uninstall/removal_executor.h"
#include "uninstall/system_service_actions.h"

namespace sn::uninstall {
namespace {

TEST(RemovalOfARunningSystem, StopsTheServiceBeforeTheSpoolIsTouched) {
  test::FixtureRoot fixture;
  const std::string program = fixture / "SNService/SNService";
  std::filesystem::remove(program);
  std::filesystem::copy_file(SN_PLATFORM_HELPER, program);
  chmod(program.c_str(), 0755);
  LinuxProcesses processes;
  auto service = MakeDirectServiceControl(fixture.root(), fixture.outside() + "/registry.conf",
                                          processes, std::chrono::seconds{20});
  // The stand-in notes its ordered stop inside the spool: the note can only be gone if the
  // stop came before the spool was emptied.
  const std::string ready = fixture.outside() + "/ready";
  setenv("SN_HELPER_READY_FILE", ready.c_str(), 1);
  setenv("SN_HELPER_STOP_FILE", (fixture / "SNManager/TempData/stopped").c_str(), 1);
  ASSERT_TRUE(service->Start());
  unsetenv("SN_HELPER_READY_FILE");
  unsetenv("SN_HELPER_STOP_FILE");
  ASSERT_TRUE(sn::test::WaitUntil([&] { return sn::test::FileExists(ready); }));

  // The autostart entry of this root goes; another root's would stay.
  sn::test::TempDir autostart;
  Autorun autorun(autostart.path());
  ASSERT_TRUE(autorun.Write(fixture.root() + "/SNService/SNLauncher"));

  SystemServiceActions actions(fixture.root(), *service, autorun);
  ExecuteRemoval(PlanRemoval({true, false}), fixture.root(), actions);
  EXPECT_FALSE(service->IsRunning());
  EXPECT_FALSE(std::filesystem::exists(fixture / "SNManager/TempData"));
  EXPECT_FALSE(std::filesystem::exists(fixture / "SNService"));
  EXPECT_FALSE(autorun.Exists());
}

TEST(RemovalOfARunningSystem, AnotherRootsAutostartEntryStays) {
  test::FixtureRoot fixture;
  sn::test::TempDir autostart;
  Autorun autorun(autostart.path());
  ASSERT_TRUE(autorun.Write("/opt/Other/SNService/SNLauncher"));
  auto service = MakeDirectServiceControl(fixture.root(), fixture.outside() + "/registry.conf");
  SystemServiceActions actions(fixture.root(), *service, autorun);
  actions.RemoveAutorun();
  EXPECT_TRUE(autorun.Exists());
}

}  // namespace
}  // namespace sn::uninstall
