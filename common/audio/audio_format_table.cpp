/*
 * Builds the fixed list of writable formats once, deriving block sizes and byte rates from
 * channels, bits or bit rate, and hands out pointers into it. Each builder fills the record, the
 * bytes that follow it and the two texts; cbSize must equal the length of those bytes. The lookup
 * walks the list in order, so the order in BuildTable decides which of several matches is
 * returned.
 */
#include "common/audio/audio_format_table.h"

namespace sn {
namespace {

constexpr uint32_t kRate = 8000;
constexpr uint16_t kImaSamplesPerBlock = 505;
constexpr uint16_t kGsmSamplesPerBlock = 320;
constexpr uint16_t kGsmBlockBytes = 65;
// MPEGLAYER3WAVEFORMAT members after the record.
constexpr uint16_t kMp3IdMpeg = 1;
constexpr uint32_t kMp3FlagPaddingOff = 2;
constexpr uint16_t kMp3CodecDelay = 1393;

// Built from a character list, not a C string, so zero bytes are kept: 1 gives 01 00.
std::string Le16(uint16_t v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

std::string Le32(uint32_t v) {
  return Le16(static_cast<uint16_t>(v)) + Le16(v >> 16);
}

std::string ChannelsText(uint16_t channels) {
  return channels == 1 ? "Моно" : "Стерео";
}

AudioFormatEntry Plain(uint16_t tag, uint16_t channels, uint16_t bits) {
  AudioFormatEntry e;
  // Stereo A-law gives 2 * 8 / 8 = 2 bytes per frame and so 16000 bytes per second.
  const auto align = static_cast<uint16_t>(channels * bits / 8);
  e.format.record = {tag, channels, kRate, kRate * align, align, bits, 0};
  e.tagName = AudioFormatTagName(tag);
  e.description = "8,000 кГц; " + std::to_string(bits) + " бит; " + ChannelsText(channels);
  return e;
}

AudioFormatEntry ImaAdpcm(uint16_t channels) {
  AudioFormatEntry e;
  // Per channel, a 4-byte header holds the first sample and 252 bytes hold two each: 1 + 504 = 505
  // samples in 256 bytes.
  const auto align = static_cast<uint16_t>(256 * channels);
  const uint32_t avg = kRate * align / kImaSamplesPerBlock;  // 4055 mono, 8110 stereo
  e.format.record = {kFormatTagImaAdpcm, channels, kRate, avg, align, 4, 2};
  e.format.extra = Le16(kImaSamplesPerBlock);
  e.tagName = AudioFormatTagName(kFormatTagImaAdpcm);
  e.description = "8,000 кГц; 4 бит; " + ChannelsText(channels);
  return e;
}

AudioFormatEntry Gsm610() {
  AudioFormatEntry e;
  const uint32_t avg = kRate * kGsmBlockBytes / kGsmSamplesPerBlock;  // 1625
  e.format.record = {kFormatTagGsm610, 1, kRate, avg, kGsmBlockBytes, 0, 2};
  e.format.extra = Le16(kGsmSamplesPerBlock);
  e.tagName = AudioFormatTagName(kFormatTagGsm610);
  e.description = "8,000 кГц; Моно";
  return e;
}

// At 8000 samples/s a layer 3 frame (MPEG 2.5) holds 576 samples: 9 bytes per kbit/s.
AudioFormatEntry Mp3(uint16_t channels, uint32_t kbps) {
  AudioFormatEntry e;
  // 1 kbit/s is 125 bytes/s. The 12 is the length of extra below: 2 + 4 + 2 + 2 + 2.
  e.format.record = {kFormatTagMpegLayer3, channels, kRate, kbps * 125, 1, 0, 12};
  // A frame lasts 576 / 8000 = 72 ms, so at 8 kbit/s it takes 72 bytes.
  e.format.extra = Le16(kMp3IdMpeg) + Le32(kMp3FlagPaddingOff) +
                   Le16(static_cast<uint16_t>(9 * kbps)) + Le16(1) + Le16(kMp3CodecDelay);
  e.tagName = AudioFormatTagName(kFormatTagMpegLayer3);
  e.description = std::to_string(kbps) + " кбит/с; 8,000 кГц; " + ChannelsText(channels);
  return e;
}

std::vector<AudioFormatEntry> BuildTable() {
  std::vector<AudioFormatEntry> t;
  t.push_back(Plain(kFormatTagPcm, 1, 8));
  t.push_back(Plain(kFormatTagALaw, 1, 8));
  t.push_back(Plain(kFormatTagALaw, 2, 8));
  t.push_back(Plain(kFormatTagMuLaw, 1, 8));
  t.push_back(ImaAdpcm(1));
  t.push_back(ImaAdpcm(2));
  t.push_back(Gsm610());
  // Ascending, so that a lookup by tag and channels meets the lowest rate first.
  for (uint32_t kbps = 8; kbps <= 56; kbps += 8) t.push_back(Mp3(1, kbps));
  for (uint32_t kbps = 8; kbps <= 32; kbps += 8) t.push_back(Mp3(2, kbps));
  return t;
}

}  // namespace

const std::vector<AudioFormatEntry>& StorageAudioFormats() {
  // Built on first use and not changed afterwards, so entry pointers stay valid while the program
  // runs.
  static const std::vector<AudioFormatEntry> table = BuildTable();
  return table;
}

const AudioFormatEntry* FindAudioFormat(uint16_t formatTag, uint16_t channels,
                                        uint16_t bitsPerSample, uint32_t samplesPerSec) {
  for (const auto& e : StorageAudioFormats()) {
    const auto& r = e.format.record;
    if (r.formatTag == formatTag && r.channels == channels && r.bitsPerSample == bitsPerSample &&
        r.samplesPerSec == samplesPerSec)
      return &e;
  }
  return nullptr;
}

std::string AudioFormatTagName(uint16_t formatTag) {
  switch (formatTag) {
    case kFormatTagPcm:
      return "PCM";
    case kFormatTagALaw:
      return "CCITT A-Law";
    case kFormatTagMuLaw:
      return "CCITT u-Law";
    case kFormatTagImaAdpcm:
      return "IMA ADPCM";
    case kFormatTagGsm610:
      return "GSM 6.10";
    case kFormatTagMpegLayer3:
      return "MPEG Layer-3";
    default:
      return {};
  }
}

}  // namespace sn
