#include "common/text/trimmed.h"

#include <gtest/gtest.h>

#include <string>

namespace sn {
namespace {

TEST(Trimmed, CodesUpToBlankTakeZeroBytesAndControlsButKeepHighBytes) {
  const struct {
    std::string text;
    std::string want;
  } cases[] = {
      {std::string("\0\x01 ab c\x1f\x20", 8), "ab c"},
      {std::string("\t\r\n\x7f\xff", 5), "\x7f\xff"},
      {std::string(15, '\0'), ""},
      {"!", "!"},
  };
  for (const auto& c : cases) EXPECT_EQ(Trimmed(c.text, kCodesUpToBlank), c.want) << c.want;
}

}  // namespace
}  // namespace sn
