#include "tools/stream_generator.h"

#include "tools/va_stream_generator.h"
#include "tools/vb_stream_generator.h"
#include "tools/vc_stream_generator.h"

namespace sn::tools {

std::unique_ptr<StreamGenerator> MakeStreamGenerator(Family family, const CallScript& script,
                                                     const GeneratorOptions& options,
                                                     std::string* error) {
  switch (family) {
    case Family::kVA: {
      if (options.idleFirst == 0xFF || options.idleSecond == 0xFF) {
        if (error) *error = "the idle pair may not hold 0xFF, the VA frame marker";
        return nullptr;
      }
      auto schedule = LineSchedule::Make(script, VaStreamGenerator::kLines, "VA", error);
      if (!schedule) return nullptr;
      return std::make_unique<VaStreamGenerator>(std::move(*schedule), options);
    }
    case Family::kVB: {
      auto schedule = LineSchedule::Make(script, VbStreamGenerator::kLines, "VB", error);
      if (!schedule) return nullptr;
      return std::make_unique<VbStreamGenerator>(std::move(*schedule), options);
    }
    case Family::kVC: {
      auto schedule = LineSchedule::Make(script, VcStreamGenerator::kLines, "VC", error);
      if (!schedule) return nullptr;
      return std::make_unique<VcStreamGenerator>(std::move(*schedule), options);
    }
  }
  return nullptr;
}

}  // namespace sn::tools
