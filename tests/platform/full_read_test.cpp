#include "platform/full_read.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace sn {
namespace {

using std::chrono::milliseconds;

// A device that brings the given chunks, one per call (each call taking 16 ms, the chip's
// latency period), then nothing; a negative entry is that failure status.
struct ScriptedChunks {
  FakeClock& clock;
  std::deque<int> chunks;
  uint8_t next = 0;
  int calls = 0;
  ReadResult operator()(uint8_t* to, size_t want) {
    ++calls;
    clock.Advance(milliseconds{16});
    if (chunks.empty()) return {kReadOk, 0};
    const int c = chunks.front();
    if (c < 0) return {-c, 0};
    const size_t n = std::min<size_t>(static_cast<size_t>(c), want);
    chunks.front() -= static_cast<int>(n);
    if (chunks.front() == 0) chunks.pop_front();
    for (size_t i = 0; i < n; ++i) to[i] = next++;
    return {kReadOk, n};
  }
};

TEST(ReadUntilFull, ShortChunksMakeOneWholeBlock) {
  FakeClock clock;
  ScriptedChunks device{clock, {10, 0, 30, 0, 0, 40}};
  uint8_t buf[64];
  const ReadResult r = ReadUntilFull(buf, sizeof buf, milliseconds{1000}, clock, device);
  EXPECT_EQ(r.status, kReadOk);
  ASSERT_EQ(r.bytes, 64u);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(buf[i], i);
  // The rest of the last chunk begins the next block.
  ASSERT_EQ(ReadUntilFull(buf, 6, milliseconds{1000}, clock, device).bytes, 6u);
  EXPECT_EQ(buf[0], 64);
}

TEST(ReadUntilFull, TheTimeOutGivesWhatCame) {
  FakeClock clock;
  ScriptedChunks device{clock, {20}};
  uint8_t buf[64];
  const auto start = clock.Monotonic();
  const ReadResult r = ReadUntilFull(buf, sizeof buf, milliseconds{1000}, clock, device);
  EXPECT_EQ(r.status, kReadOk);
  EXPECT_EQ(r.bytes, 20u);
  EXPECT_GE(clock.Monotonic() - start, milliseconds{1000});
  EXPECT_LT(clock.Monotonic() - start, milliseconds{1000 + 2 * 16});
  EXPECT_EQ(ReadUntilFull(buf, sizeof buf, milliseconds{100}, clock, device).bytes, 0u);
}

TEST(ReadUntilFull, AFailureEndsTheRead) {
  FakeClock clock;
  ScriptedChunks device{clock, {10, -kReadIoError}};
  uint8_t buf[64];
  const ReadResult r = ReadUntilFull(buf, sizeof buf, milliseconds{1000}, clock, device);
  EXPECT_EQ(r.status, kReadIoError);
  EXPECT_EQ(r.bytes, 0u);
}

}  // namespace
}  // namespace sn
