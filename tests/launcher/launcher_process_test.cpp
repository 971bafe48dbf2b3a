// The built SNLauncher as a real process in a temporary root.
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <filesystem>

#include "platform/processes.h"
#include "support/service_root.h"
#include "support/temp_dir.h"

namespace sn::launcher {
namespace {

TEST(LauncherProcess, AtLogonWithTheIconOffItEndsAtOnceAndStartsNothing) {
  sn::test::TempDir dir;
  for (const char* folder : {"root/SNService", "root/SNManager", "root/SNConsole", "runtime"})
    std::filesystem::create_directories(dir / folder);
  const std::string launcher = dir / "root/SNService/SNLauncher";
  std::filesystem::copy_file(SN_LAUNCHER_PROGRAM, launcher);
  chmod(launcher.c_str(), 0755);
  // A service this user may start, so only the argument keeps it from being started.
  std::filesystem::copy_file(SN_PLATFORM_HELPER, dir / "root/SNService/SNService");
  chmod((dir / "root/SNService/SNService").c_str(), 0755);
  sn::test::WriteWholeFile(dir / "registry.conf", "[SNService]\nstartwithconsole=1\ntrey=0\n");

  const pid_t pid =
      sn::test::SpawnChild(launcher, {"/avto"},
                           {"SONARO_REGISTRY=" + dir / "registry.conf",
                            "XDG_RUNTIME_DIR=" + dir / "runtime", "QT_QPA_PLATFORM=offscreen"});
  ASSERT_GT(pid, 0);
  EXPECT_EQ(sn::test::WaitChild(pid, 30000), 0);
  EXPECT_TRUE(SystemProcesses().FindByExecutableUnder(dir / "root", "SNService").empty());
  EXPECT_TRUE(SystemProcesses().FindByExecutableUnder(dir / "root", "SNConsole").empty());
  EXPECT_FALSE(sn::test::FileExists(dir / "root/SNManager/SNService.pid"));
}

}  // namespace
}  // namespace sn::launcher
