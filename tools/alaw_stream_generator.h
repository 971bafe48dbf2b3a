#pragma once
#include "tools/frame_stream_generator.h"
#include "tools/line_schedule.h"

namespace sn::tools {

// What the VA and VC streams share: every line sends a pair of A-law bytes per sample period,
// the call's two directions, or the family's idle pair when it carries no call.
class AlawStreamGenerator : public FrameStreamGenerator {
 public:
  std::vector<uint8_t> LineBytes(int line, uint64_t firstFrame, uint64_t frames) const override;

 protected:
  // `frameBytes`: the wire bytes of one sample period. The stream lasts as the options say,
  // or until two seconds after the end of the last call.
  AlawStreamGenerator(LineSchedule schedule, const GeneratorOptions& options, size_t frameBytes,
                      uint8_t idleFirst, uint8_t idleSecond);
  void PairAt(int line, uint64_t frame, uint8_t* first, uint8_t* second) const;

 private:
  LineSchedule schedule_;
  uint8_t idleFirst_;
  uint8_t idleSecond_;
};

}  // namespace sn::tools
