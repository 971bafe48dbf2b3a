#pragma once
#include <cstdint>

namespace sn::tools {

// G.711 A-law, the coding of VA and VC audio. Decoding then encoding gives back every code.
uint8_t LinearToAlaw(int16_t sample);
int16_t AlawToLinear(uint8_t code);

}  // namespace sn::tools
