#include "platform/temp_file.h"

#include <gtest/gtest.h>

#include <system_error>

#include "support/temp_dir.h"

namespace sn {
namespace {

TEST(UnlinkedTempFile, KeepsWhatWasAppendedAndLeavesNoName) {
  test::TempDir dir;
  UnlinkedTempFile file = UnlinkedTempFile::Create(dir.path());
  file.Append("hello ");
  file.Append(std::string(100000, 'x'));
  file.Append("end");
  EXPECT_EQ(file.size(), 100009u);
  EXPECT_TRUE(test::ListFolder(dir.path()).empty());
  std::string bytes(9, '\0');
  file.ReadAt(0, bytes.data(), 6);
  EXPECT_EQ(bytes.substr(0, 6), "hello ");
  file.ReadAt(100003, bytes.data(), 6);
  EXPECT_EQ(bytes.substr(0, 6), "xxxend");
  EXPECT_THROW(file.ReadAt(100005, bytes.data(), 5), std::system_error);
  EXPECT_THROW(UnlinkedTempFile::Create(dir / "missing"), std::system_error);
}

}  // namespace
}  // namespace sn
