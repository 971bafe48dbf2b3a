#pragma once
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "common/audio/audio_format.h"
#include "common/audio/audio_format_table.h"

namespace sn {

// The two codec lists offered to the consoles: list 1 holds the choices for VB recordings
// (`fmt1`, source PCM 8000 samples/s mono 8-bit), list 2 those for VA and VC recordings
// (`fmt2`, source PCM 8000 samples/s stereo 16-bit, the A-law audio once expanded).
enum class CodecList { kList1 = 1, kList2 = 2 };

constexpr size_t kCodecListCapacity = 100;

// One offered format: the format's description and its record (the format-specific bytes
// are not kept).
struct CodecListEntry {
  std::string name;
  AudioFormatRecord format;

  bool operator==(const CodecListEntry&) const = default;
};

// The source format of a list.
AudioFormatRecord CodecListSource(CodecList list);

// Whether the system converts `source` into `target`: same sample rate, and no more
// channels than the source has (stereo is mixed down, never made up).
bool ConvertsInto(const AudioFormatRecord& source, const AudioFormatRecord& target);

// The list-mode filter: 8000 samples/s and below the source's byte rate (list 1: < 8000,
// list 2: < 16000); in list 2 MPEG layer 3 only up to 4000 bytes/s and Windows Media Audio
// (0x160, 0x161) only at exactly 1500 bytes/s. Byte rates compare as signed 32-bit numbers.
bool PassesCodecListFilter(CodecList list, const AudioFormatRecord& format);

// List mode: the entries of `table` the list's source converts into that pass the filter,
// in table order, at most kCodecListCapacity of them.
std::vector<CodecListEntry> BuildCodecList(
    CodecList list, std::span<const AudioFormatEntry> table = StorageAudioFormats());

// Write mode: the first entry of `table` the list's source converts into whose six console
// fields equal those of `held` (the filter does not apply); nullptr when none does.
const AudioFormatEntry* MatchCodecFormat(
    CodecList list, const AudioFormatRecord& held,
    std::span<const AudioFormatEntry> table = StorageAudioFormats());

// The recorders' own format of each list: PCM (tag 1) for list 1, A-law (tag 6) for list 2.
// With a native format recordings are stored as recorded.
bool IsNativeFormat(CodecList list, const AudioFormatRecord& format);
// The native format in full: list 1 PCM 8000 mono 8-bit, list 2 A-law 8000 stereo.
StoredAudioFormat NativeFormat(CodecList list);

}  // namespace sn
