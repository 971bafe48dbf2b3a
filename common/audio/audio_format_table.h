#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/audio/audio_format.h"

namespace sn {

// One storage format the system can write: its full record with the format-specific bytes
// (what a WAV "fmt " chunk and "data" carry), the format tag's name and the format's own
// description (the two texts the consoles show as "tag name (description)").
struct AudioFormatEntry {
  StoredAudioFormat format;
  std::string tagName;
  std::string description;
};

// Every storage format of the system, in the order the codec lists offer them. All are
// 8000 samples/s. PCM 8-bit mono and A-law stereo are the recorders' own formats; the
// others are those the codec lists can offer:
//   A-law, mu-law, 8-bit PCM mono; IMA ADPCM mono and stereo (505 samples per block);
//   GSM 6.10 mono (WAV49: 320 samples in 65-byte blocks);
//   MPEG layer 3 mono 8..56 kbit/s and stereo 8..32 kbit/s (MPEGLAYER3WAVEFORMAT).
const std::vector<AudioFormatEntry>& StorageAudioFormats();

// The entry of that tag, channel count, bits per sample and rate; nullptr when the system
// cannot write it. MPEG layer 3 entries differ only by bit rate, so for them the first (the
// lowest rate) is returned; callers that need one rate use FindStorageFormat.
const AudioFormatEntry* FindAudioFormat(uint16_t formatTag, uint16_t channels,
                                        uint16_t bitsPerSample, uint32_t samplesPerSec);

// The name of a format tag ("PCM", "CCITT A-Law", ...); empty for a tag the system does not
// write.
std::string AudioFormatTagName(uint16_t formatTag);

}  // namespace sn
