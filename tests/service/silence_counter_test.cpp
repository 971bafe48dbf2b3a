#include "service/silence_counter.h"

#include <gtest/gtest.h>

namespace sn::service {
namespace {

// Bytes of one kind until the count reaches `target`, starting from `counter` as it is; 0 when
// it is not reached within `limit`.
int BytesUntil(SilenceCounter& counter, bool silent, int32_t target, int limit = 200000) {
  for (int i = 1; i <= limit; ++i) {
    counter.Update(silent);
    if (counter.count() == target) return i;
  }
  return 0;
}

TEST(SilenceCounter, StartAndEndLengthsForTheSteps) {
  struct Case {
    int silenceStep, voiceStep;
    int voiceBytesToZero;      // from full silence
    int silentBytesToSilence;  // from full voice
  };
  const Case cases[] = {
      {4, 2000, 33, 16383},  // the defaults of "count.txt": about 4 ms and 2 s
      {8, 1000, 65, 8192},   // about 8 ms and 1 s
      {8, 20, 3178, 8192},   // the VA switch
      {65535, 65535, 1, 1},  // the largest steps jump straight to the ends
      {1, 1, 63536, 65528},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.silenceStep) + " " + std::to_string(c.voiceStep));
    SilenceCounter counter(c.silenceStep, c.voiceStep);
    EXPECT_EQ(counter.count(), SilenceCounter::kSilent);
    EXPECT_EQ(BytesUntil(counter, false, SilenceCounter::kVoice), c.voiceBytesToZero);
    EXPECT_EQ(BytesUntil(counter, true, SilenceCounter::kSilent), c.silentBytesToSilence);
  }
}

TEST(SilenceCounter, StaysWithinTheRangeWhateverTheSteps) {
  // 65520 + 60000 and 2001 - 60000 would leave 0..65535; the count stops at the ends.
  SilenceCounter counter(60000, 60000);
  counter.Update(false);  // 65535 -> 5535
  EXPECT_EQ(counter.count(), 5535);
  counter.Update(false);  // 5535 - 60000 -> 0, not negative
  EXPECT_EQ(counter.count(), 0);
  counter.Update(true);  // 0 -> 60000
  EXPECT_EQ(counter.count(), 60000);
  counter.Update(true);  // 60000 + 60000 -> 65535, not above
  EXPECT_EQ(counter.count(), SilenceCounter::kSilent);
}

TEST(SilenceCounter, OneVoiceByteInASilenceSetsTheCountBack) {
  SilenceCounter counter(4, 2000);
  BytesUntil(counter, false, 0);
  for (int i = 0; i < 2000; ++i) counter.Update(true);  // 8000
  counter.Update(false);
  EXPECT_EQ(counter.count(), 6000);
  counter.Update(false);  // 4000
  counter.Update(false);  // 2000: at 2000 or less the next voice byte gives 0
  EXPECT_EQ(counter.count(), 2000);
  counter.Update(false);
  EXPECT_EQ(counter.count(), 0);
}

}  // namespace
}  // namespace sn::service
