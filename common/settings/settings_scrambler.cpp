#include "common/settings/settings_scrambler.h"

namespace sn {
namespace {

// SN_SCRAMBLE_KEY, when the build sets it, is 22 comma-separated byte values.
#ifdef SN_SCRAMBLE_KEY
constexpr std::array<uint8_t, kScrambleKeyLength> kKey = {SN_SCRAMBLE_KEY};
#else
constexpr std::array<uint8_t, kScrambleKeyLength> kKey = {
    0x3A, 0x91, 0x5C, 0xE7, 0x14, 0xB8, 0x62, 0xD3, 0x07, 0xAF, 0x4E,
    0x29, 0xC5, 0x70, 0x9B, 0x1D, 0xF4, 0x86, 0x53, 0xEA, 0x38, 0x6F,
};
#endif

}  // namespace

void ScrambleSettingsText(char* bytes, ptrdiff_t length) {
  for (ptrdiff_t i = 0; i < length; ++i)
    bytes[i] = static_cast<char>(static_cast<uint8_t>(bytes[i]) ^
                                 kKey[static_cast<size_t>(i) % kScrambleKeyLength]);
}

const std::array<uint8_t, kScrambleKeyLength>& ScrambleKeyTable() {
  return kKey;
}

}  // namespace sn
