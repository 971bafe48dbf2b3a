#include "common/system/install_path.h"

#include <gtest/gtest.h>

namespace sn {
namespace {

TEST(BuildInstallPath, ProgramFolderParentIsTheRoot) {
  struct Case {
    const char* exe;
    const char* relative;
    const char* expected;
  } cases[] = {
      {"/opt/Sonaro4/SNService/SNService", "SNManager", "/opt/Sonaro4/SNManager"},
      {"/opt/Sonaro4/SNService/SNService", "SNHttpServer/SNHttp",
       "/opt/Sonaro4/SNHttpServer/SNHttp"},
      {"/SNService", "SNManager", "/SNManager"},         // program in the file-system root
      {"/srv/SNService", "SNManager", "/SNManager"},     // program folder directly under "/"
      {"SNService", "SNManager", "SNServiceSNManager"},  // no separator: text kept whole
  };
  for (const auto& c : cases) EXPECT_EQ(BuildInstallPath(c.exe, c.relative), c.expected) << c.exe;
}

TEST(BuildInstallPath, OwnProgramHasAnAbsolutePath) {
  EXPECT_EQ(OwnExecutablePath().front(), '/');
  EXPECT_EQ(InstallRoot().back(), '/');
}

}  // namespace
}  // namespace sn
