#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "common/audio/audio_format.h"

namespace sn::test {

// Storage formats as the codecs describe them (WAVEFORMATEX fields and format bytes).
struct NamedFormat {
  const char* name;
  StoredAudioFormat format;
};

inline void PrintTo(const NamedFormat& f, std::ostream* os) {
  *os << f.name;
}

inline std::string Le16(uint16_t v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}
inline std::string Le32(uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return s;
}
// MPEGLAYER3WAVEFORMAT's 12 bytes: id 1, flags 2 (padding off), block size, 1 frame, delay.
inline std::string Mp3Extra(uint16_t blockSize) {
  return Le16(1) + Le32(2) + Le16(blockSize) + Le16(1) + Le16(1393);
}

// A format from its WAVEFORMATEX fields and format bytes; cbSize is the count of those bytes.
inline StoredAudioFormat Format(uint16_t tag, uint16_t channels, uint32_t samplesPerSec,
                                uint32_t bytesPerSec, uint16_t blockAlign, uint16_t bits,
                                const std::string& extra) {
  return {{tag, channels, samplesPerSec, bytesPerSec, blockAlign, bits,
           static_cast<uint16_t>(extra.size())},
          extra};
}

inline std::vector<NamedFormat> StorageFormats() {
  return {
      {"Pcm8Mono", Format(1, 1, 8000, 8000, 1, 8, "")},
      {"Pcm16Mono", Format(1, 1, 8000, 16000, 2, 16, "")},
      {"AlawMono", Format(6, 1, 8000, 8000, 1, 8, "")},
      {"MulawMono", Format(7, 1, 8000, 8000, 1, 8, "")},
      {"ImaMono", Format(0x11, 1, 8000, 4055, 256, 4, Le16(505))},
      {"ImaStereo", Format(0x11, 2, 8000, 8110, 512, 4, Le16(505))},
      {"Gsm610", Format(0x31, 1, 8000, 1625, 65, 0, Le16(320))},
      {"Mp3Mono16k", Format(0x55, 1, 8000, 2000, 1, 0, Mp3Extra(144))},
      {"Mp3Stereo32k", Format(0x55, 2, 8000, 4000, 1, 0, Mp3Extra(288))},
  };
}

}  // namespace sn::test
