#include "common/audio/codec_enumeration.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "common/audio/audio_format_table.h"

namespace sn {
namespace {

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string FullBytes(const AudioFormatEntry& e) {
  return AudioFormatRecordBytes(e.format.record) + e.format.extra;
}

const AudioFormatEntry& Entry(uint16_t tag, uint16_t channels, uint32_t avg) {
  for (const auto& e : StorageAudioFormats())
    if (e.format.record.formatTag == tag && e.format.record.channels == channels &&
        e.format.record.avgBytesPerSec == avg)
      return e;
  throw std::runtime_error("no such entry");
}

// WAVEFORMATEX little-endian: tag, channels, samples/s, bytes/s, align, bits, cbSize; then
// the format-specific bytes.
TEST(AudioFormatTable, RecordsAreTheWaveFormats) {
  struct Case {
    uint16_t tag, channels;
    uint32_t avg;
    const char* hex;
    const char* tagName;
  } const cases[] = {
      {1, 1, 8000, "01 00 01 00 40 1F 00 00 40 1F 00 00 01 00 08 00 00 00", "PCM"},
      {6, 1, 8000, "06 00 01 00 40 1F 00 00 40 1F 00 00 01 00 08 00 00 00", "CCITT A-Law"},
      {6, 2, 16000, "06 00 02 00 40 1F 00 00 80 3E 00 00 02 00 08 00 00 00", "CCITT A-Law"},
      {7, 1, 8000, "07 00 01 00 40 1F 00 00 40 1F 00 00 01 00 08 00 00 00", "CCITT u-Law"},
      // IMA ADPCM: 256-byte blocks of 505 samples per channel.
      {0x11, 1, 4055, "11 00 01 00 40 1F 00 00 D7 0F 00 00 00 01 04 00 02 00 F9 01", "IMA ADPCM"},
      {0x11, 2, 8110, "11 00 02 00 40 1F 00 00 AE 1F 00 00 00 02 04 00 02 00 F9 01", "IMA ADPCM"},
      // GSM 6.10 (WAV49): 65-byte blocks of 320 samples.
      {0x31, 1, 1625, "31 00 01 00 40 1F 00 00 59 06 00 00 41 00 00 00 02 00 40 01", "GSM 6.10"},
      // MPEGLAYER3WAVEFORMAT: wID 1, flags 2 (padding off), block 72 bytes, 1 frame, delay 1393.
      {0x55, 1, 1000,
       "55 00 01 00 40 1F 00 00 E8 03 00 00 01 00 00 00 0C 00 01 00 02 00 00 00 48 00 01 00 71 05",
       "MPEG Layer-3"},
      {0x55, 2, 4000,
       "55 00 02 00 40 1F 00 00 A0 0F 00 00 01 00 00 00 0C 00 01 00 02 00 00 00 20 01 01 00 71 05",
       "MPEG Layer-3"},
      {0x55, 1, 7000,
       "55 00 01 00 40 1F 00 00 58 1B 00 00 01 00 00 00 0C 00 01 00 02 00 00 00 F8 01 01 00 71 05",
       "MPEG Layer-3"},
  };
  for (const auto& c : cases) {
    const auto& e = Entry(c.tag, c.channels, c.avg);
    EXPECT_EQ(Hex(FullBytes(e)), c.hex) << e.description;
    EXPECT_EQ(e.tagName, c.tagName);
    EXPECT_EQ(e.format.extra.size(), e.format.record.cbSize);
    EXPECT_FALSE(e.description.empty());
  }
}

TEST(AudioFormatTable, EveryEntryIs8000SamplesPerSecond) {
  EXPECT_EQ(StorageAudioFormats().size(), 18u);
  for (const auto& e : StorageAudioFormats()) EXPECT_EQ(e.format.record.samplesPerSec, 8000u);
  EXPECT_EQ(FindAudioFormat(0x31, 1, 0, 8000), &Entry(0x31, 1, 1625));
  EXPECT_EQ(FindAudioFormat(0x31, 2, 0, 8000), nullptr);
  EXPECT_EQ(FindAudioFormat(6, 2, 8, 8000), &Entry(6, 2, 16000));
  EXPECT_EQ(AudioFormatTagName(0x160), "");
}

using Key = std::tuple<uint16_t, uint16_t, uint32_t>;  // tag, channels, bytes/s

std::vector<Key> Keys(const std::vector<CodecListEntry>& list) {
  std::vector<Key> keys;
  for (const auto& e : list)
    keys.emplace_back(e.format.formatTag, e.format.channels, e.format.avgBytesPerSec);
  return keys;
}

TEST(CodecLists, FromTheTable) {
  // VB: mono only, below 8000 bytes/s (A-law and PCM mono at 8000 are dropped).
  EXPECT_EQ(Keys(BuildCodecList(CodecList::kList1)), (std::vector<Key>{{0x11, 1, 4055},
                                                                       {0x31, 1, 1625},
                                                                       {0x55, 1, 1000},
                                                                       {0x55, 1, 2000},
                                                                       {0x55, 1, 3000},
                                                                       {0x55, 1, 4000},
                                                                       {0x55, 1, 5000},
                                                                       {0x55, 1, 6000},
                                                                       {0x55, 1, 7000}}));
  // VA/VC: below 16000 bytes/s (A-law stereo dropped), MPEG layer 3 up to 4000.
  EXPECT_EQ(Keys(BuildCodecList(CodecList::kList2)), (std::vector<Key>{{1, 1, 8000},
                                                                       {6, 1, 8000},
                                                                       {7, 1, 8000},
                                                                       {0x11, 1, 4055},
                                                                       {0x11, 2, 8110},
                                                                       {0x31, 1, 1625},
                                                                       {0x55, 1, 1000},
                                                                       {0x55, 1, 2000},
                                                                       {0x55, 1, 3000},
                                                                       {0x55, 1, 4000},
                                                                       {0x55, 2, 1000},
                                                                       {0x55, 2, 2000},
                                                                       {0x55, 2, 3000},
                                                                       {0x55, 2, 4000}}));
  const auto list = BuildCodecList(CodecList::kList2);
  EXPECT_EQ(list[1].name, Entry(6, 1, 8000).description);
  EXPECT_EQ(list[1].format, Entry(6, 1, 8000).format.record);
}

AudioFormatEntry Synthetic(uint16_t tag, uint16_t channels, uint32_t rate, uint32_t avg) {
  AudioFormatEntry e;
  e.format.record = {tag, channels, rate, avg, 1, 8, 0};
  e.description = std::to_string(tag) + "/" + std::to_string(channels) + "/" +
                  std::to_string(rate) + "/" + std::to_string(avg);
  return e;
}

TEST(CodecLists, FiltersAtTheirEdges) {
  const std::vector<AudioFormatEntry> table = {
      Synthetic(6, 1, 8000, 4055),     Synthetic(6, 1, 8000, 7999),
      Synthetic(6, 1, 8000, 8000),     Synthetic(6, 1, 11025, 4000),
      Synthetic(6, 2, 8000, 4000),     Synthetic(6, 1, 8000, 15999),
      Synthetic(6, 2, 8000, 16000),    Synthetic(0x55, 1, 8000, 4000),
      Synthetic(0x55, 1, 8000, 4001),  Synthetic(0x160, 1, 8000, 1500),
      Synthetic(0x160, 1, 8000, 2000), Synthetic(0x161, 2, 8000, 1500),
      Synthetic(0x161, 1, 8000, 1499), Synthetic(6, 1, 8000, 0x80000000u),
      Synthetic(6, 3, 8000, 1000),
  };
  // Byte rates compare as signed 32-bit numbers, so 0x80000000 counts as below.
  EXPECT_EQ(Keys(BuildCodecList(CodecList::kList1, table)),
            (std::vector<Key>{{6, 1, 4055},
                              {6, 1, 7999},
                              {0x55, 1, 4000},
                              {0x55, 1, 4001},
                              {0x160, 1, 1500},
                              {0x160, 1, 2000},
                              {0x161, 1, 1499},
                              {6, 1, 0x80000000u}}));
  EXPECT_EQ(Keys(BuildCodecList(CodecList::kList2, table)),
            (std::vector<Key>{{6, 1, 4055},
                              {6, 1, 7999},
                              {6, 1, 8000},
                              {6, 2, 4000},
                              {6, 1, 15999},
                              {0x55, 1, 4000},
                              {0x160, 1, 1500},
                              {0x161, 2, 1500},
                              {6, 1, 0x80000000u}}));
}

TEST(CodecLists, KeepAtMost100Entries) {
  std::vector<AudioFormatEntry> table;
  for (uint32_t i = 0; i < 150; ++i) table.push_back(Synthetic(6, 1, 8000, 100 + i));
  const auto list = BuildCodecList(CodecList::kList1, table);
  ASSERT_EQ(list.size(), kCodecListCapacity);
  EXPECT_EQ(list.back().format.avgBytesPerSec, 199u);  // the 101st (200) is not kept
  table.resize(100);
  EXPECT_EQ(BuildCodecList(CodecList::kList1, table).size(), 100u);
  EXPECT_TRUE(BuildCodecList(CodecList::kList2, {}).empty());
}

TEST(CodecLists, WriteModeMatchesSixFieldsWithoutTheFilter) {
  AudioFormatEntry first = Synthetic(0x11, 1, 8000, 4055);
  first.format.record.cbSize = 2;
  first.format.extra = "\xF9\x01";
  AudioFormatEntry second = first;
  second.format.extra = "\x01\x02";
  const std::vector<AudioFormatEntry> table = {Synthetic(6, 2, 8000, 16000), first, second};

  AudioFormatRecord held = first.format.record;
  held.cbSize = 0;  // the console does not carry cbSize
  EXPECT_EQ(MatchCodecFormat(CodecList::kList2, held, table), &table[1]);
  EXPECT_EQ(MatchCodecFormat(CodecList::kList2, table[0].format.record, table), &table[0]);
  EXPECT_EQ(MatchCodecFormat(CodecList::kList1, table[0].format.record, table), nullptr);
  held.blockAlign = 2;
  EXPECT_EQ(MatchCodecFormat(CodecList::kList2, held, table), nullptr);

  // From the system's table: A-law mono at 8000 bytes/s is not offered for VB but written.
  const auto* alaw = MatchCodecFormat(CodecList::kList1, {6, 1, 8000, 8000, 1, 8, 0});
  ASSERT_NE(alaw, nullptr);
  EXPECT_EQ(alaw, &Entry(6, 1, 8000));
  const auto* gsm = MatchCodecFormat(CodecList::kList1, {0x31, 1, 8000, 1625, 65, 0, 0});
  ASSERT_NE(gsm, nullptr);
  EXPECT_EQ(gsm->format.extra, std::string("\x40\x01", 2));
  EXPECT_EQ(MatchCodecFormat(CodecList::kList2, {0x55, 1, 8000, 4001, 1, 0, 0}), nullptr);
}

TEST(CodecLists, NativeFormats) {
  EXPECT_TRUE(IsNativeFormat(CodecList::kList1, {1, 2, 44100, 1, 1, 16, 0}));
  EXPECT_FALSE(IsNativeFormat(CodecList::kList1, {6, 1, 8000, 8000, 1, 8, 0}));
  EXPECT_TRUE(IsNativeFormat(CodecList::kList2, {6, 1, 8000, 8000, 1, 8, 0}));
  EXPECT_EQ(Hex(AudioFormatRecordBytes(NativeFormat(CodecList::kList1).record)),
            "01 00 01 00 40 1F 00 00 40 1F 00 00 01 00 08 00 00 00");
  EXPECT_EQ(Hex(AudioFormatRecordBytes(NativeFormat(CodecList::kList2).record)),
            "06 00 02 00 40 1F 00 00 80 3E 00 00 02 00 08 00 00 00");
  EXPECT_EQ(Hex(AudioFormatRecordBytes(CodecListSource(CodecList::kList2))),
            "01 00 02 00 40 1F 00 00 00 7D 00 00 04 00 10 00 00 00");
}

}  // namespace
}  // namespace sn
