#include "tools/vc_stream_generator.h"

namespace sn::tools {

VcStreamGenerator::VcStreamGenerator(LineSchedule schedule, const GeneratorOptions& options)
    : AlawStreamGenerator(std::move(schedule), options, kFrameBytes, kSilence, kSilence) {}

void VcStreamGenerator::BuildFrame(uint64_t frame, std::vector<uint8_t>& out) const {
  out.assign(kFrameBytes, 0);
  for (int r = 0; r < kRows; ++r) {
    uint8_t* row = &out[r * kRowFrameBytes];
    row[0] = 0xFF;
    row[1] = static_cast<uint8_t>(r);
    PairAt(2 * r + 1, frame, &row[2], &row[3]);
    PairAt(2 * r + 2, frame, &row[4], &row[5]);
  }
}

}  // namespace sn::tools
