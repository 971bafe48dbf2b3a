#include "manager/recording_filter.h"

#include <gtest/gtest.h>

namespace sn::manager {
namespace {

using List = std::vector<std::string>;

TEST(RecordingFilter, WholeRecordings) {
  struct Case {
    int filter;
    List extensions;
    bool keep;
  };
  const List filterList{"101", "102"};
  const Case cases[] = {
      {0, {}, true},
      {0, {"101"}, false},
      {0, {"101", "102"}, false},
      {0, {"101", "103"}, true},
      {0, {"103"}, true},
      {1, {}, false},
      {1, {"103"}, false},
      {1, {"103", "102"}, true},
      {1, {"101"}, true},
      {2, {}, true},
      {2, {"101"}, true},
      {-1, {"101"}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeepRecording(c.filter, filterList, c.extensions), c.keep)
        << "filter " << c.filter << " extensions " << c.extensions.size();
  }
}

TEST(RecordingFilter, Parts) {
  const List filterList{"101"};
  EXPECT_FALSE(KeepPart(0, filterList, "101"));
  EXPECT_TRUE(KeepPart(0, filterList, "102"));
  EXPECT_TRUE(KeepPart(1, filterList, "101"));
  EXPECT_FALSE(KeepPart(1, filterList, "102"));
  EXPECT_TRUE(KeepPart(7, filterList, "102"));
}

}  // namespace
}  // namespace sn::manager
