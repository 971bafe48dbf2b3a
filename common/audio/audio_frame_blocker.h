#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace sn {

// Gathers interleaved 16-bit frames into whole codec blocks of a fixed frame count: what a
// call leaves over stays here for the next call, so callers may feed any chunk size. The one
// buffer is sized once, when the block size is set.
class FrameBlocker {
 public:
  void Reset(size_t framesPerBlock, size_t channels) {
    channels_ = channels;
    framesPerBlock_ = framesPerBlock;
    block_.assign(framesPerBlock * channels, 0);
    filled_ = 0;
  }

  // Takes frames from *samples/*frames until a block is full; true when it is (then
  // block() holds it and the next Take starts a new one).
  bool Take(const int16_t*& samples, size_t& frames) {
    if (filled_ == framesPerBlock_) filled_ = 0;
    const size_t n = frames < framesPerBlock_ - filled_ ? frames : framesPerBlock_ - filled_;
    if (n > 0) std::memcpy(&block_[filled_ * channels_], samples, n * channels_ * sizeof(int16_t));
    filled_ += n;
    samples += n * channels_;
    frames -= n;
    return filled_ == framesPerBlock_;
  }

  // The frames of an unfinished block (0 when none), and the block completed with silence.
  size_t pending() const { return filled_ == framesPerBlock_ ? 0 : filled_; }
  void PadWithSilence() {
    std::fill(block_.begin() + static_cast<std::ptrdiff_t>(filled_ * channels_), block_.end(), 0);
    filled_ = framesPerBlock_;
  }

  const int16_t* block() const { return block_.data(); }
  size_t bufferBytes() const { return block_.capacity() * sizeof(int16_t); }

 private:
  std::vector<int16_t> block_;
  size_t channels_ = 1;
  size_t framesPerBlock_ = 0;
  size_t filled_ = 0;
};

}  // namespace sn
