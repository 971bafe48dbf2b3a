#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sn {

// A wave format record as stored in "data" and in WAV "fmt " chunks (WAVEFORMATEX): 18
// bytes, little-endian, in this member order.
struct AudioFormatRecord {
  uint16_t formatTag = 0;
  uint16_t channels = 0;
  uint32_t samplesPerSec = 0;
  uint32_t avgBytesPerSec = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
  uint16_t cbSize = 0;

  bool operator==(const AudioFormatRecord&) const = default;
};

constexpr size_t kAudioFormatRecordSize = 18;

constexpr uint16_t kFormatTagPcm = 1;
constexpr uint16_t kFormatTagALaw = 6;
constexpr uint16_t kFormatTagMuLaw = 7;
constexpr uint16_t kFormatTagImaAdpcm = 0x11;
constexpr uint16_t kFormatTagGsm610 = 0x31;
constexpr uint16_t kFormatTagMpegLayer3 = 0x55;

// The 18 bytes of the record.
std::string AudioFormatRecordBytes(const AudioFormatRecord& record);
// From the first 18 bytes of `bytes` (the caller checks there are 18).
AudioFormatRecord ParseAudioFormatRecord(std::string_view bytes);

// The six members a console chooses (all but cbSize); codecs supply the rest.
bool SameConsoleFields(const AudioFormatRecord& a, const AudioFormatRecord& b);

// A storage format as held: the record and its format-specific bytes. The stored count X is
// extra.size(); it normally equals record.cbSize, but a record read from a file is kept as
// the file had it.
struct StoredAudioFormat {
  AudioFormatRecord record;
  std::string extra;

  bool operator==(const StoredAudioFormat&) const = default;
};

}  // namespace sn
