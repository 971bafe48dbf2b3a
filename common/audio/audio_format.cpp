/*
 * Converts a format record to and from its 18 stored bytes one field at a time, so neither struct
 * padding nor the machine's byte order matters. The writer appends in field order while the parser
 * reads at fixed offsets, so a change to one needs the same change in the other.
 */
#include "common/audio/audio_format.h"

namespace sn {
namespace {

void Put16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

void Put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Starts at the highest byte and works down to the lowest: bytes 40 1F give 0x1F, then 0x1F40 =
// 8000. Nothing checks bounds here; at + width must lie within bytes.
uint32_t Get(std::string_view bytes, size_t at, int width) {
  uint32_t v = 0;
  for (int i = width - 1; i >= 0; --i)
    v = (v << 8) | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
  return v;
}

}  // namespace

std::string AudioFormatRecordBytes(const AudioFormatRecord& r) {
  std::string out;
  out.reserve(kAudioFormatRecordSize);
  Put16(out, r.formatTag);
  Put16(out, r.channels);
  Put32(out, r.samplesPerSec);
  Put32(out, r.avgBytesPerSec);
  Put16(out, r.blockAlign);
  Put16(out, r.bitsPerSample);
  Put16(out, r.cbSize);
  return out;
}

AudioFormatRecord ParseAudioFormatRecord(std::string_view b) {
  AudioFormatRecord r;
  r.formatTag = static_cast<uint16_t>(Get(b, 0, 2));
  r.channels = static_cast<uint16_t>(Get(b, 2, 2));
  r.samplesPerSec = Get(b, 4, 4);
  r.avgBytesPerSec = Get(b, 8, 4);
  r.blockAlign = static_cast<uint16_t>(Get(b, 12, 2));
  r.bitsPerSample = static_cast<uint16_t>(Get(b, 14, 2));
  r.cbSize = static_cast<uint16_t>(Get(b, 16, 2));
  return r;
}

bool SameConsoleFields(const AudioFormatRecord& a, const AudioFormatRecord& b) {
  return a.formatTag == b.formatTag && a.avgBytesPerSec == b.avgBytesPerSec &&
         a.samplesPerSec == b.samplesPerSec && a.channels == b.channels &&
         a.bitsPerSample == b.bitsPerSample && a.blockAlign == b.blockAlign;
}

}  // namespace sn
