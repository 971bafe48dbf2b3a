/*
 * Chooses which entries of a format table each codec list offers, and finds the entry that matches
 * a held format. Both searches start from the list's source format and ConvertsInto, but only
 * BuildCodecList applies PassesCodecListFilter, so MatchCodecFormat can return a format the list
 * never shows.
 */
#include "common/audio/codec_enumeration.h"

namespace sn {
namespace {

constexpr uint16_t kFormatTagWma1 = 0x160;
constexpr uint16_t kFormatTagWma2 = 0x161;

}  // namespace

AudioFormatRecord CodecListSource(CodecList list) {
  if (list == CodecList::kList1) return {kFormatTagPcm, 1, 8000, 8000, 1, 8, 0};
  return {kFormatTagPcm, 2, 8000, 32000, 4, 16, 0};
}

bool ConvertsInto(const AudioFormatRecord& source, const AudioFormatRecord& target) {
  return target.samplesPerSec == source.samplesPerSec && target.channels >= 1 &&
         target.channels <= source.channels;
}

bool PassesCodecListFilter(CodecList list, const AudioFormatRecord& format) {
  // As a signed number, a rate of 0x80000000 or more is negative and so falls below the upper
  // limits.
  const auto avg = static_cast<int32_t>(format.avgBytesPerSec);
  if (format.samplesPerSec != 8000) return false;
  // The limit is strict, so the native PCM format at 8000 bytes/s is not listed; A-law stereo at
  // 16000 drops out of list 2 the same way.
  if (list == CodecList::kList1) return avg < 8000;
  if (avg >= 16000) return false;
  if (format.formatTag == kFormatTagMpegLayer3) return avg <= 4000;
  if (format.formatTag == kFormatTagWma1 || format.formatTag == kFormatTagWma2) return avg == 1500;
  return true;
}

std::vector<CodecListEntry> BuildCodecList(CodecList list,
                                           std::span<const AudioFormatEntry> table) {
  const AudioFormatRecord source = CodecListSource(list);
  std::vector<CodecListEntry> entries;
  for (const auto& e : table) {
    // The cap counts accepted entries, not table rows examined.
    if (entries.size() >= kCodecListCapacity) break;
    const auto& r = e.format.record;
    if (ConvertsInto(source, r) && PassesCodecListFilter(list, r))
      entries.push_back({e.description, r});
  }
  return entries;
}

const AudioFormatEntry* MatchCodecFormat(CodecList list, const AudioFormatRecord& held,
                                         std::span<const AudioFormatEntry> table) {
  const AudioFormatRecord source = CodecListSource(list);
  for (const auto& e : table)
    if (ConvertsInto(source, e.format.record) && SameConsoleFields(e.format.record, held))
      return &e;
  // A match points into the caller's table and is valid only as long as that storage.
  return nullptr;
}

bool IsNativeFormat(CodecList list, const AudioFormatRecord& format) {
  // Only the tag is compared, so mono A-law also counts as native to list 2.
  return format.formatTag == (list == CodecList::kList1 ? kFormatTagPcm : kFormatTagALaw);
}

StoredAudioFormat NativeFormat(CodecList list) {
  if (list == CodecList::kList1) return {{kFormatTagPcm, 1, 8000, 8000, 1, 8, 0}, {}};
  return {{kFormatTagALaw, 2, 8000, 16000, 2, 8, 0}, {}};
}

}  // namespace sn
