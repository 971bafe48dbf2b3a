#pragma once
#include <vector>

#include "tools/stream_generator.h"

namespace sn::tools {

// A stream built frame by frame on demand: the families' generators say what frame k holds,
// this cuts the frames into the pieces that are read.
class FrameStreamGenerator : public StreamGenerator {
 public:
  uint64_t totalBytes() const override { return totalBytes_; }
  size_t Read(uint8_t* out, size_t length) override;
  void Rewind() override;

 protected:
  FrameStreamGenerator(uint64_t frames, uint64_t totalBytes)
      : frames_(frames), totalBytes_(totalBytes) {}
  // The bytes of wire frame `k` into `out` (emptied before).
  virtual void BuildFrame(uint64_t k, std::vector<uint8_t>& out) const = 0;
  uint64_t frames() const { return frames_; }
  // For streams whose frames differ in length, known once the frames are counted.
  void SetTotalBytes(uint64_t total) { totalBytes_ = total; }

 private:
  uint64_t frames_;
  uint64_t totalBytes_;
  uint64_t frame_ = 0;  // the frame being read
  size_t offset_ = 0;   // bytes of it already read
  uint64_t built_ = UINT64_MAX;
  std::vector<uint8_t> bytes_;
};

}  // namespace sn::tools
