#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/audio/audio_format.h"
#include "common/audio/codec_enumeration.h"
#include "common/protocol/field_reader.h"
#include "common/protocol/field_writer.h"
#include "common/settings/settings_data.h"

namespace sn {

// The wire records several messages share.

// AudioFormatRecord, 60 bytes: six decimal [10] fields in the order formatTag,
// avgBytesPerSec, channels, bitsPerSample, blockAlign, samplesPerSec. cbSize and the extra
// bytes do not travel: a decoded record has cbSize 0. Numbers keep the low bits of the member.
constexpr size_t kWireAudioFormatSize = 60;
void WriteFields(FieldWriter& w, const AudioFormatRecord& format);
void ReadFields(FieldReader& r, AudioFormatRecord& format);

// CodecListEntry, 163 bytes: "yes"[3], the format, name[100]. A list is a run of entries
// ended by "no"[3] and holds at most kMaxWireCodecEntries of them.
constexpr size_t kWireCodecEntrySize = 163;
constexpr size_t kMaxWireCodecEntries = 40;
void WriteCodecList(FieldWriter& w, std::span<const CodecListEntry> entries);
std::vector<CodecListEntry> ReadCodecList(FieldReader& r);

// UserData as the login reply carries it, 1204 bytes: name[100], password[100], active[1],
// online[1], allowedLines[500], settings[1], delete[1], description[500].
constexpr size_t kWireUserDataSize = 1204;
void WriteFields(FieldWriter& w, const UserData& user);
void ReadFields(FieldReader& r, UserData& user);

// RecordKey, 60 bytes: line[30], dateTime[30] ("dd.mm.yyyy hh mm ss"; the server reads it by
// position only).
struct RecordKey {
  std::string line;
  std::string dateTime;
  bool operator==(const RecordKey&) const = default;
};
constexpr size_t kRecordKeySize = 60;
void WriteFields(FieldWriter& w, const RecordKey& key);
void ReadFields(FieldReader& r, RecordKey& key);

// CallListRecord, one row of the database-mode query answer: exactly 187 bytes of 1251
// text, each field blank-padded or cut to its width, no separators.
struct CallListRecord {
  std::string dateTime;    // 20: "dd.mm.yyyy hh:mm:ss"
  std::string line;        // 20
  std::string duration;    // 10: "hh:mm:ss"
  std::string number;      // 35: dialled or calling number, or "incoming"
  std::string extensions;  // 50
  std::string callerId;    // 30
  std::string comment;     // 20
  bool keep = false;       // 1: automatic deletion off
  int iext = 0;            // 1: the row's IEXT digit (0..9)
  bool operator==(const CallListRecord&) const = default;
};
constexpr size_t kCallListRecordSize = 187;
// The texts of one CallListRecord where they already are (a query row's columns), so that a
// large answer is formatted without copies.
struct CallListRecordView {
  std::string_view dateTime;
  std::string_view line;
  std::string_view duration;
  std::string_view number;
  std::string_view extensions;
  std::string_view callerId;
  std::string_view comment;
  bool keep = false;
  int iext = 0;
};
CallListRecordView ViewOf(const CallListRecord& record);
// The record's 187 bytes; a zero byte in a text becomes a blank so it cannot end a block.
std::string CallListRecordBytes(const CallListRecord& record);
// The same 187 bytes appended to `out`.
void AppendCallListRecordBytes(std::string& out, const CallListRecordView& record);
// From exactly 187 bytes; fields come back trimmed.
CallListRecord ParseCallListRecord(std::string_view bytes);

// CallListBlock, one [19000] field of up to 100 records back to back, zeros after them.
constexpr size_t kCallListBlockSize = 19000;
constexpr size_t kCallListBlockRecords = 100;
// Throws std::invalid_argument for more than 100 records.
void WriteCallListBlock(FieldWriter& w, std::span<const CallListRecord> records);
// The block's text cut into records; a text that is not whole records is kMalformed.
std::vector<CallListRecord> ReadCallListBlock(FieldReader& r);

// ScannedCallRecord, 338 bytes: dateTime[30], line[30], duration[10], number[35],
// extensions[100], callerId[30], comment[100], keep[1], partIndex[2].
struct ScannedCallRecord {
  std::string dateTime;
  std::string line;
  std::string duration;
  std::string number;
  std::string extensions;
  std::string callerId;
  std::string comment;
  bool keep = false;
  int partIndex = 0;  // 0 a whole call, k part k of a split transferred call
  bool operator==(const ScannedCallRecord&) const = default;
};
constexpr size_t kScannedCallRecordSize = 338;
void WriteFields(FieldWriter& w, const ScannedCallRecord& record);
void ReadFields(FieldReader& r, ScannedCallRecord& record);

// StatisticsRow, 140 bytes: seven [20] fields.
struct StatisticsRow {
  std::string name;  // extension number or trunk line
  int32_t incomingCount = 0;
  std::string incomingTime;  // "hh:mm:ss"
  int32_t outgoingCount = 0;
  std::string outgoingTime;
  int32_t totalCount = 0;
  std::string totalTime;
  bool operator==(const StatisticsRow&) const = default;
};
constexpr size_t kStatisticsRowSize = 140;
void WriteFields(FieldWriter& w, const StatisticsRow& row);
void ReadFields(FieldReader& r, StatisticsRow& row);

// A count[width] field and that many records of `recordBytes` at least, each read with
// ReadFields; the count is checked against `limit` and against what remains first.
template <class T>
std::vector<T> ReadCounted(FieldReader& r, size_t width, size_t recordBytes,
                           size_t limit = SIZE_MAX) {
  const size_t n = r.Count(width, recordBytes, limit);
  std::vector<T> items;
  for (size_t i = 0; i < n; ++i) ReadFields(r, items.emplace_back());
  return items;
}

template <class T>
void WriteCounted(FieldWriter& w, size_t width, const std::vector<T>& items) {
  w.Number(static_cast<int64_t>(items.size()), width);
  for (const T& item : items) WriteFields(w, item);
}

}  // namespace sn
