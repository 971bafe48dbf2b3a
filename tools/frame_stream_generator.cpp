/*
 * Cuts frames into reads of any size: the current frame stays built, and the offset in it carries
 * over to the next read.
 */
#include "tools/frame_stream_generator.h"

#include <algorithm>
#include <cstring>

namespace sn::tools {

size_t FrameStreamGenerator::Read(uint8_t* out, size_t length) {
  size_t done = 0;
  while (done < length && frame_ < frames_) {
    if (built_ != frame_) {
      bytes_.clear();
      BuildFrame(frame_, bytes_);
      built_ = frame_;
    }
    const size_t n = std::min(length - done, bytes_.size() - offset_);
    std::memcpy(out + done, bytes_.data() + offset_, n);
    done += n;
    offset_ += n;
    if (offset_ == bytes_.size()) {
      ++frame_;
      offset_ = 0;
    }
  }
  return done;
}

void FrameStreamGenerator::Rewind() {
  // bytes_ still matches built_, so only the position goes back.
  frame_ = 0;
  offset_ = 0;
}

}  // namespace sn::tools
