#include "common/recording/cti_event_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "support/temp_dir.h"

namespace sn {
namespace {

// Only regular files under a name the readers know are read and deleted; a link or a FIFO
// put there under such a name is left as it is, without a wait or a retry.
TEST(CtiEventFolder, ReadsOnlyRegularEventFilesAndFollowsNoLink) {
  test::TempDir dir;
  test::TempDir outside;
  FakeClock clock;
  std::vector<CtiEvent> applied;
  CtiEventFolder folder(dir.path(), clock, [&](const CtiEvent& e) { applied.push_back(e); });

  const std::string target = outside / "secret";
  test::WriteWholeFile(target, "EXT101");
  ASSERT_EQ(::symlink(target.c_str(), (dir / "cal-link").c_str()), 0);
  ASSERT_EQ(::mkfifo((dir / "cal-fifo").c_str(), 0600), 0);
  test::WriteWholeFile(dir / "cal-file", "CO12");
  const auto before = clock.Monotonic();
  for (const char* name : {"cal-link", "cal-fifo", "cal-file"})
    folder.OnEventFile({FolderEventKind::kModified, name, 0, false});
  folder.OnEventFile({FolderEventKind::kOverflow, "", 0, false});

  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(applied[0].fields[0], "CO12");
  EXPECT_EQ(clock.Monotonic(), before);
  EXPECT_EQ(test::ListFolder(dir.path()), (std::vector<std::string>{"cal-fifo", "cal-link"}));
  EXPECT_TRUE(test::FileExists(target));
}

}  // namespace
}  // namespace sn
