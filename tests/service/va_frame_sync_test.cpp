#include "service/va_frame_sync.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace sn::service {
namespace {

using Block = std::array<uint8_t, 64>;

// A VA frame as the recorder sends it: 0xFF 0xFF, two skipped bytes, 60 data bytes; data
// byte j is `base + j` (never 0 or 0xFF).
std::array<uint8_t, 64> Frame(uint8_t base = 1) {
  std::array<uint8_t, 64> f{};
  f[0] = f[1] = 0xFF;
  f[2] = 0x11;
  f[3] = 0x22;
  for (int j = 0; j < 60; ++j) f[4 + j] = static_cast<uint8_t>(base + j);
  return f;
}

// The block a reader sees when the frame's first marker byte stands at `offset`.
Block Rotated(const std::array<uint8_t, 64>& frame, int offset) {
  Block b{};
  for (int i = 0; i < 64; ++i) b[(offset + i) % 64] = frame[i];
  return b;
}

TEST(VaFrameSync, MarkerAtEveryOffsetGivesTheDataAfterTheSkippedBytes) {
  for (int offset = 0; offset < 64; ++offset) {
    SCOPED_TRACE(offset);
    VaFrameSync sync;
    const Block block = Rotated(Frame(), offset);
    EXPECT_FALSE(sync.Scan(block.data()).good) << "the first block never counts";
    const VaFrameSync::Block scan = sync.Scan(block.data());
    ASSERT_TRUE(scan.good);
    EXPECT_TRUE(scan.signal);
    for (int line = 1; line <= 30; ++line) {
      EXPECT_EQ(VaFrameSync::FirstByte(block.data(), scan, line), 1 + 2 * (line - 1));
      EXPECT_EQ(VaFrameSync::SecondByte(block.data(), scan, line), 2 + 2 * (line - 1));
    }
  }
}

TEST(VaFrameSync, EdgePositionsOfTheData) {
  struct Case {
    int markerAt;
    int dataStart;  // where data byte 0 lies
  };
  // Markers at 62/63: data starts at 2. Markers at 61/62: data takes positions 1 to 60.
  // Markers at 63/0 (wrapped): data from 3.
  for (const Case c : {Case{62, 2}, Case{61, 1}, Case{63, 3}, Case{0, 4}}) {
    SCOPED_TRACE(c.markerAt);
    VaFrameSync sync;
    const Block block = Rotated(Frame(), c.markerAt);
    sync.Scan(block.data());
    const VaFrameSync::Block scan = sync.Scan(block.data());
    ASSERT_TRUE(scan.good);
    EXPECT_EQ(scan.dataStart % 64, c.dataStart);
  }
}

TEST(VaFrameSync, BadBlocksAndRecovery) {
  Block falseMarker = Rotated(Frame(), 0);
  falseMarker[30] = 0xFF;  // a data byte 0xFF: three markers
  const Block normal = Rotated(Frame(), 0);
  const Block shifted = Rotated(Frame(), 20);  // 44 bytes of a frame were lost

  struct Case {
    const char* name;
    std::vector<const Block*> blocks;
    std::vector<bool> good;
  };
  const std::vector<Case> cases = {
      {"steady", {&normal, &normal, &normal}, {false, true, true}},
      // The false marker costs its block, and its position spoils the next comparison.
      {"false marker",
       {&normal, &normal, &falseMarker, &normal, &normal},
       {false, true, false, false, true}},
      {"lost frame",
       {&normal, &normal, &shifted, &shifted, &shifted},
       {false, true, false, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VaFrameSync sync;
    for (size_t i = 0; i < c.blocks.size(); ++i)
      EXPECT_EQ(sync.Scan(c.blocks[i]->data()).good, c.good[i]) << "block " << i;
  }
}

TEST(VaFrameSync, NoSignalWhenTheFirst63BytesAreZero) {
  VaFrameSync sync;
  Block zeros{};
  EXPECT_FALSE(sync.Scan(zeros.data()).signal);
  zeros[63] = 0x42;
  EXPECT_FALSE(sync.Scan(zeros.data()).signal);
  zeros[10] = 0x42;
  EXPECT_TRUE(sync.Scan(zeros.data()).signal);
}

}  // namespace
}  // namespace sn::service
