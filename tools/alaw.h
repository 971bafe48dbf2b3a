#pragma once
#include <cstdint>

#include "common/audio/audio_g711.h"

namespace sn::tools {

// G.711 A-law, the coding of VA and VC audio: the system's one codec.
using sn::AlawToLinear;
using sn::LinearToAlaw;

// The code as the VA and VC recorders send it: 0xFF is their frame marker, so the
// neighbouring code 0xFE stands for it.
inline uint8_t AlawWireCode(int16_t sample) {
  const uint8_t code = LinearToAlaw(sample);
  return code == 0xFF ? 0xFE : code;
}

}  // namespace sn::tools
