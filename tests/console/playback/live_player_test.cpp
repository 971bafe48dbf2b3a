/*
 * Checks how LivePlayer carries blocks from a reader to an audio device, and when it counts as
 * ended. Run blocks its caller, so each test gives it a thread of its own, fed by a BlockStream
 * and playing into a FakeAudioOut. The order is Start, Run on the thread, wait until the stream is
 * read and the device has its blocks, then Close and join; the sink's plain fields are mostly read
 * only after the join.
 */
#include "console/playback/live_player.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "common/audio/audio_g711.h"
#include "fake_audio_out.h"

namespace sn::console {
namespace {

using namespace std::chrono_literals;
using test::FakeAudioOut;

// A stream of blocks in memory; once they are all read it waits for Close, then ends, with
// `tail` bytes of a last block when set (a close in the middle of a block).
class BlockStream {
 public:
  explicit BlockStream(std::vector<std::string> blocks) : blocks_(std::move(blocks)) {}
  // The returned reader holds `this`, so the stream must outlive the thread that runs it. A block
  // is handed over only when its size equals the request: with 500 bytes next and 16000 wanted,
  // nothing is copied, and the read waits for Close and then fails.
  LivePlayer::BlockReader Reader() {
    return [this](char* buffer, size_t n) {
      std::unique_lock lock(mu_);
      if (next_ < blocks_.size() && blocks_[next_].size() == n) {
        std::memcpy(buffer, blocks_[next_++].data(), n);
        changed_.notify_all();
        return true;
      }
      waiting_ = true;  // every whole block is read: the stream stays open until Close
      changed_.notify_all();
      changed_.wait(lock, [&] { return closed_; });
      return false;
    };
  }
  // True once a read has found no further whole block. That says nothing about the device, which
  // is why the tests also wait on BlockCount.
  bool WaitAllRead() {
    std::unique_lock lock(mu_);
    return changed_.wait_for(lock, 10s, [&] { return waiting_; });
  }
  void Close() {
    std::lock_guard lock(mu_);
    closed_ = true;
    changed_.notify_all();
  }

 private:
  std::vector<std::string> blocks_;
  std::mutex mu_;
  std::condition_variable changed_;
  size_t next_ = 0;
  bool waiting_ = false;
  bool closed_ = false;
};

std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7);
  return s;
}

TEST(LivePlayer, BlocksReachTheDeviceAsVbPcmOrDecodedALaw) {
  struct Case {
    Family family;
    size_t in, out;
    AudioOutFormat format;
  };
  // An A-law byte decodes to a 16-bit sample, so 16000 bytes in give 32000 out; the kVb block
  // passes through unchanged.
  for (const Case& c :
       {Case{Family::kVb, 8000, 8000, {1, 8000, 8}}, Case{Family::kVa, 16000, 32000, {2, 8000, 16}},
        Case{Family::kVc, 16000, 32000, {2, 8000, 16}}}) {
    FakeAudioOut sink;
    LivePlayer player(sink);
    player.Start(c.family);
    BlockStream stream({Pattern(c.in), Pattern(c.in)});
    std::thread run([&] { player.Run(stream.Reader()); });
    ASSERT_TRUE(stream.WaitAllRead());
    while (sink.BlockCount() < 2) std::this_thread::yield();
    // Close must come before the join, because Run's thread is still held in the reader until
    // then.
    stream.Close();
    run.join();
    ASSERT_EQ(sink.blocks.size(), 2u);
    EXPECT_EQ(sink.formats.at(0), c.format);
    const std::string& pcm = sink.blocks[0];
    ASSERT_EQ(pcm.size(), c.out);
    if (c.family == Family::kVb) {
      EXPECT_EQ(pcm, Pattern(8000));
    } else {
      const std::string in = Pattern(16000);
      for (size_t i : {size_t{0}, size_t{1}, size_t{777}, size_t{15999}}) {
        const int16_t want = AlawToLinear(static_cast<uint8_t>(in[i]));
        int16_t got = 0;
        // Sample `i` starts at byte 2 * i, so 15999 checks the last two of the 32000 bytes.
        // Copying avoids reading an int16_t through a char pointer.
        std::memcpy(&got, pcm.data() + 2 * i, 2);
        EXPECT_EQ(got, want) << i;
      }
    }
    EXPECT_TRUE(player.WaitEnded(0ms));
    EXPECT_EQ(sink.closes, 1);
  }
}

TEST(LivePlayer, StopDropsTheQueuedBlockAndResetsTheDevice) {
  FakeAudioOut sink;
  sink.hold = true;  // the first block plays until the reset
  LivePlayer player(sink);
  player.Start(Family::kVb);
  BlockStream stream({Pattern(8000), Pattern(8000), Pattern(8000)});
  std::thread run([&] { player.Run(stream.Reader()); });
  ASSERT_TRUE(stream.WaitAllRead());
  while (sink.BlockCount() < 1) std::this_thread::yield();
  EXPECT_FALSE(player.WaitEnded(0ms));
  // Stop comes while the first block is still held and the other two have been read but not
  // played. Closing first would let the stream's end mix with the effect under test.
  player.Stop();
  stream.Close();
  run.join();
  EXPECT_EQ(sink.blocks.size(), 1u);
  EXPECT_GE(sink.resets, 1);
  EXPECT_TRUE(player.WaitEnded(0ms));
}

TEST(LivePlayer, EvIsSetAfterAMidBlockCloseAndAfterAFailedOpen) {
  for (bool opens : {true, false}) {
    FakeAudioOut sink;
    sink.opens = opens;
    LivePlayer player(sink);
    bool told = false;
    // Set before Start, so a failed open finds the callback in place.
    player.onOpenFailed = [&] { told = true; };
    player.Start(Family::kVa);
    BlockStream stream({Pattern(16000), Pattern(500)});  // the second block breaks off
    std::thread run([&] { player.Run(stream.Reader()); });
    ASSERT_TRUE(stream.WaitAllRead());
    while (opens && sink.BlockCount() < 1) std::this_thread::yield();
    stream.Close();
    run.join();
    EXPECT_TRUE(player.WaitEnded(0ms));
    EXPECT_EQ(told, !opens);
    EXPECT_EQ(sink.blocks.size(), opens ? 1u : 0u);
  }
}

}  // namespace
}  // namespace sn::console
