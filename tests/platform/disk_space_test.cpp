#include "platform/disk_space.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace sn {
namespace {

TEST(DiskSpace, TheSystemKnowsTheSizeOfAnExistingFolderOnly) {
  test::TempDir dir;
  EXPECT_GT(SystemDiskSpace().TotalBytes(dir.path()), 0u);
  EXPECT_EQ(SystemDiskSpace().TotalBytes(dir / "missing"), 0u);
  EXPECT_EQ(SystemDiskSpace().TotalBytes(""), 0u);
  EXPECT_EQ(FakeDiskSpace(1234).TotalBytes("anything"), 1234u);
}

}  // namespace
}  // namespace sn
