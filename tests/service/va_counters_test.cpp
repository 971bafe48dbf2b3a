#include <gtest/gtest.h>

#include "service/idle_pair_learner.h"
#include "service/link_quality.h"
#include "service/vox_counter.h"

namespace sn::service {
namespace {

// Steps the counter with `frames` frames of one kind; returns the 1-based frame of the first
// event, or 0.
int FramesUntilEvent(VoxCounter& vox, bool idle, bool recording, int frames) {
  for (int i = 1; i <= frames; ++i)
    if (vox.Step(idle, recording) != VoxCounter::Event::kNone) return i;
  return 0;
}

TEST(VoxCounter, StartsOnThe3178thActiveFrameFromRest) {
  VoxCounter vox;
  EXPECT_EQ(FramesUntilEvent(vox, false, false, 5000), 3178);
  EXPECT_EQ(vox.count(), 0);
}

TEST(VoxCounter, StopsOnThe8192ndIdleFrameFromZero) {
  VoxCounter vox;
  FramesUntilEvent(vox, false, false, 3178);
  EXPECT_EQ(FramesUntilEvent(vox, true, true, 9000), 8192);
  EXPECT_EQ(vox.count(), 65535);
}

TEST(VoxCounter, OneActiveFrameInAnIdleStretch) {
  VoxCounter vox;
  FramesUntilEvent(vox, false, false, 3178);
  FramesUntilEvent(vox, true, true, 1000);  // 8000
  vox.Step(false, true);
  EXPECT_EQ(vox.count(), 7980);
  VoxCounter low;
  FramesUntilEvent(low, false, false, 3178);
  FramesUntilEvent(low, true, true, 200);  // 1600, below 2001
  low.Step(false, true);
  EXPECT_EQ(low.count(), 0);
}

TEST(IdlePairLearner, GreatestCountWinsAndTiesGoToTheFirstSeen) {
  IdlePairLearner learner;
  EXPECT_FALSE(learner.Best());
  learner.Add(0x10, 0x20);
  learner.Add(0x30, 0x40);
  learner.Add(0x30, 0x40);
  learner.Add(0x10, 0x20);
  ASSERT_TRUE(learner.Best());
  EXPECT_EQ(*learner.Best(), std::make_pair(uint8_t{0x10}, uint8_t{0x20}));
  learner.Add(0x30, 0x40);
  EXPECT_EQ(*learner.Best(), std::make_pair(uint8_t{0x30}, uint8_t{0x40}));
  learner.Clear();
  EXPECT_TRUE(learner.empty());
  learner.Add(0x30, 0x40);
  learner.Add(0x10, 0x20);
  EXPECT_EQ(*learner.Best(), std::make_pair(uint8_t{0x30}, uint8_t{0x40}));
}

TEST(LinkQualityCounter, FullPeriodIs100AndOneBadFrameIs99) {
  LinkQualityCounter all(80000);
  std::optional<int> q;
  for (int i = 0; i < 80000; ++i) q = all.Count(true);
  EXPECT_EQ(q, 100);
  EXPECT_EQ(all.frames(), 0);
  LinkQualityCounter oneLess(80000);
  for (int i = 0; i < 80000; ++i) q = oneLess.Count(i != 5);
  EXPECT_EQ(q, 99);
  for (int i = 0; i < 79999; ++i) EXPECT_FALSE(oneLess.Count(false));
  EXPECT_EQ(oneLess.Count(false), 0);
}

}  // namespace
}  // namespace sn::service
