#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"
#include "tools/install_root.h"

namespace sn::tools {
namespace {

using test::ReadWholeFile;
using test::TempDir;
using test::WriteWholeFile;

std::string InstalledUnit(const std::string& rootName, InstallRootReport* report = nullptr) {
  TempDir dir;
  std::filesystem::create_directories(dir / "packaging");
  std::filesystem::copy_file(std::string(SN_SOURCE_DIR) + "/packaging/SNService.service",
                             dir / "packaging/SNService.service");
  WriteWholeFile(dir / "packaging/other.rules", "# devices of @ROOT@\n");
  const std::string root = dir / rootName;
  const InstallRootReport r = SetUpInstallRoot({root, dir / "no-bin", dir / "packaging"});
  if (report) *report = r;
  std::string unit;
  if (std::filesystem::exists(root + "/packaging/SNService.service"))
    unit = ReadWholeFile(root + "/packaging/SNService.service") + "\n--\n" +
           ReadWholeFile(root + "/packaging/other.rules");
  return dir.path() + "\n" + unit;
}

// Every file of the packaging that names "@ROOT@" gets the root. The unit runs the installed
// service of this root, ends its programs itself and is given more time to stop than the service's
// own bounds need.
TEST(ServiceUnit, IsWrittenWithTheRootOfTheInstallation) {
  const std::string out = InstalledUnit("root 1%");
  const std::string dir = out.substr(0, out.find('\n'));
  const std::string unit = out.substr(out.find('\n') + 1);
  EXPECT_NE(unit.find("ExecStart=\"" + dir + "/root 1%%/SNService/SNService\"\n"),
            std::string::npos)
      << unit;
  EXPECT_EQ(unit.find("@ROOT@"), std::string::npos) << unit;
  // Outside a unit the path stands as it is.
  EXPECT_NE(unit.find("# devices of " + dir + "/root 1%\n"), std::string::npos) << unit;
  EXPECT_NE(unit.find("KillMode=mixed\n"), std::string::npos);
  EXPECT_NE(unit.find("TimeoutStopSec=45\n"), std::string::npos);
  EXPECT_NE(unit.find("Restart=on-failure\n"), std::string::npos);
}

TEST(ServiceUnit, ARootAUnitCannotNameIsReportedAndNoUnitWritten) {
  InstallRootReport report;
  const std::string out = InstalledUnit("quote\"root", &report);
  EXPECT_EQ(out.substr(out.find('\n') + 1), "");
  ASSERT_EQ(report.problems.size(), 1u);
  EXPECT_NE(report.problems[0].find("packaging/SNService.service not written"), std::string::npos);
}

// The desktop entries name the root inside a quoted Exec argument, escaped as entries want.
TEST(DesktopEntries, AreWrittenWithTheRootQuoted) {
  TempDir dir;
  std::filesystem::create_directories(dir / "packaging");
  for (const char* entry : {"SNLauncher.desktop", "Uninstall.desktop"})
    std::filesystem::copy_file(std::string(SN_SOURCE_DIR) + "/packaging/" + entry,
                               dir / (std::string("packaging/") + entry));
  const std::string root = dir / "a$b 1%";
  const InstallRootReport r = SetUpInstallRoot({root, dir / "no-bin", dir / "packaging"});
  EXPECT_TRUE(r.problems.empty());
  const std::string quoted = dir.path() + "/a\\\\$b 1%%";
  EXPECT_NE(ReadWholeFile(root + "/packaging/SNLauncher.desktop")
                .find("\nExec=\"" + quoted + "/SNService/SNLauncher\"\n"),
            std::string::npos);
  EXPECT_NE(ReadWholeFile(root + "/packaging/Uninstall.desktop")
                .find("\nExec=\"" + quoted + "/Uninstall\"\n"),
            std::string::npos);
}

}  // namespace
}  // namespace sn::tools
