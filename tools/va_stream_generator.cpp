#include "tools/va_stream_generator.h"

namespace sn::tools {

VaStreamGenerator::VaStreamGenerator(LineSchedule schedule, const GeneratorOptions& options)
    : AlawStreamGenerator(std::move(schedule), options, kFrameBytes, options.idleFirst,
                          options.idleSecond) {}

void VaStreamGenerator::BuildFrame(uint64_t frame, std::vector<uint8_t>& out) const {
  out.assign(kFrameBytes, 0);
  out[0] = out[1] = 0xFF;
  for (int line = 1; line <= kLines; ++line)
    PairAt(line, frame, &out[4 + 2 * (line - 1)], &out[5 + 2 * (line - 1)]);
}

}  // namespace sn::tools
