#include "common/protocol/wire_records.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "common/protocol/decode_result.h"
#include "common/protocol/fixed_width_field.h"
#include "common/text/text_codec.h"

namespace sn {

void WriteFields(FieldWriter& w, const AudioFormatRecord& format) {
  w.Number(format.formatTag, 10);
  w.Number(format.avgBytesPerSec, 10);
  w.Number(format.channels, 10);
  w.Number(format.bitsPerSample, 10);
  w.Number(format.blockAlign, 10);
  w.Number(format.samplesPerSec, 10);
}

void ReadFields(FieldReader& r, AudioFormatRecord& format) {
  format = {};
  format.formatTag = static_cast<uint16_t>(r.Int(10));
  format.avgBytesPerSec = static_cast<uint32_t>(r.Int(10));
  format.channels = static_cast<uint16_t>(r.Int(10));
  format.bitsPerSample = static_cast<uint16_t>(r.Int(10));
  format.blockAlign = static_cast<uint16_t>(r.Int(10));
  format.samplesPerSec = static_cast<uint32_t>(r.Int(10));
}

void WriteCodecList(FieldWriter& w, std::span<const CodecListEntry> entries) {
  if (entries.size() > kMaxWireCodecEntries)
    throw std::invalid_argument("a codec list holds at most 40 entries");
  for (const CodecListEntry& entry : entries) {
    w.Text("yes", 3);
    WriteFields(w, entry.format);
    w.Text(entry.name, 100);
  }
  w.Text("no", 3);
}

std::vector<CodecListEntry> ReadCodecList(FieldReader& r) {
  std::vector<CodecListEntry> entries;
  for (;;) {
    const std::string mark = r.Text(3);
    if (mark == "no") return entries;
    if (mark != "yes")
      throw ProtocolError(DecodeError::Kind::kMalformed, "codec list mark \"" + mark + "\"");
    if (entries.size() == kMaxWireCodecEntries)
      throw ProtocolError(DecodeError::Kind::kTooLarge, "codec list of more than 40 entries");
    CodecListEntry entry;
    ReadFields(r, entry.format);
    entry.name = r.Text(100);
    entries.push_back(std::move(entry));
  }
}

void WriteFields(FieldWriter& w, const UserData& user) {
  w.Text(user.name, 100);
  w.Text(user.password, 100);
  w.Flag(user.active);
  w.Flag(user.online);
  w.Text(user.allowedLines, 500);
  w.Flag(user.settings);
  w.Flag(user.deleteRecords);
  w.Text(user.description, 500);
}

void ReadFields(FieldReader& r, UserData& user) {
  user.name = r.Text(100);
  user.password = r.Text(100);
  user.active = r.Flag();
  user.online = r.Flag();
  user.allowedLines = r.Text(500);
  user.settings = r.Flag();
  user.deleteRecords = r.Flag();
  user.description = r.Text(500);
}

void WriteFields(FieldWriter& w, const RecordKey& key) {
  w.Text(key.line, 30);
  w.Text(key.dateTime, 30);
}

void ReadFields(FieldReader& r, RecordKey& key) {
  key.line = r.Text(30);
  key.dateTime = r.Text(30);
}

namespace {

struct CallListColumn {
  std::string CallListRecord::*text;
  std::string_view CallListRecordView::*view;
  size_t width;
};

// Fields 1 to 7 in their order; keep and iext follow as one byte each.
constexpr CallListColumn kCallListColumns[] = {
    {&CallListRecord::dateTime, &CallListRecordView::dateTime, 20},
    {&CallListRecord::line, &CallListRecordView::line, 20},
    {&CallListRecord::duration, &CallListRecordView::duration, 10},
    {&CallListRecord::number, &CallListRecordView::number, 35},
    {&CallListRecord::extensions, &CallListRecordView::extensions, 50},
    {&CallListRecord::callerId, &CallListRecordView::callerId, 30},
    {&CallListRecord::comment, &CallListRecordView::comment, 20},
};

}  // namespace

CallListRecordView ViewOf(const CallListRecord& record) {
  CallListRecordView view;
  for (const auto& column : kCallListColumns) view.*column.view = record.*column.text;
  view.keep = record.keep;
  view.iext = record.iext;
  return view;
}

std::string CallListRecordBytes(const CallListRecord& record) {
  std::string bytes;
  AppendCallListRecordBytes(bytes, ViewOf(record));
  return bytes;
}

void AppendCallListRecordBytes(std::string& out, const CallListRecordView& record) {
  const size_t start = out.size();
  out.resize(start + kCallListRecordSize);
  char* at = out.data() + start;
  for (const auto& column : kCallListColumns) {
    const size_t n = Utf8ToCp1251Into(record.*column.view, at, column.width);
    std::memset(at + n, ' ', column.width - n);
    at += column.width;
  }
  *at++ = record.keep ? '1' : '0';
  *at = record.iext >= 0 && record.iext <= 9 ? static_cast<char>('0' + record.iext) : '0';
  std::replace(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), '\0', ' ');
}

CallListRecord ParseCallListRecord(std::string_view bytes) {
  if (bytes.size() != kCallListRecordSize)
    throw ProtocolError(DecodeError::Kind::kMalformed, "call list record of wrong size");
  CallListRecord record;
  size_t at = 0;
  for (const auto& column : kCallListColumns) {
    record.*column.text = FieldBytesToText(bytes.substr(at, column.width));
    at += column.width;
  }
  record.keep = bytes[at] == '1';
  const char iext = bytes[at + 1];
  record.iext = iext >= '0' && iext <= '9' ? iext - '0' : 0;
  return record;
}

void WriteCallListBlock(FieldWriter& w, std::span<const CallListRecord> records) {
  if (records.size() > kCallListBlockRecords)
    throw std::invalid_argument("a call list block holds at most 100 records");
  std::string text;
  text.reserve(records.size() * kCallListRecordSize);
  for (const CallListRecord& record : records) text += CallListRecordBytes(record);
  w.RawField(text, kCallListBlockSize);
}

std::vector<CallListRecord> ReadCallListBlock(FieldReader& r) {
  const std::string text = r.RawField(kCallListBlockSize);
  if (text.size() % kCallListRecordSize != 0)
    throw ProtocolError(DecodeError::Kind::kMalformed, "call list block is not whole records");
  if (text.size() / kCallListRecordSize > kCallListBlockRecords)
    throw ProtocolError(DecodeError::Kind::kTooLarge, "call list block of more than 100 records");
  std::vector<CallListRecord> records;
  for (size_t at = 0; at < text.size(); at += kCallListRecordSize)
    records.push_back(ParseCallListRecord(std::string_view(text).substr(at, kCallListRecordSize)));
  return records;
}

void WriteFields(FieldWriter& w, const ScannedCallRecord& record) {
  w.Text(record.dateTime, 30);
  w.Text(record.line, 30);
  w.Text(record.duration, 10);
  w.Text(record.number, 35);
  w.Text(record.extensions, 100);
  w.Text(record.callerId, 30);
  w.Text(record.comment, 100);
  w.Flag(record.keep);
  w.Number(record.partIndex, 2);
}

void ReadFields(FieldReader& r, ScannedCallRecord& record) {
  record.dateTime = r.Text(30);
  record.line = r.Text(30);
  record.duration = r.Text(10);
  record.number = r.Text(35);
  record.extensions = r.Text(100);
  record.callerId = r.Text(30);
  record.comment = r.Text(100);
  record.keep = r.Flag();
  record.partIndex = r.Int(2);
}

void WriteFields(FieldWriter& w, const StatisticsRow& row) {
  w.Text(row.name, 20);
  w.Number(row.incomingCount, 20);
  w.Text(row.incomingTime, 20);
  w.Number(row.outgoingCount, 20);
  w.Text(row.outgoingTime, 20);
  w.Number(row.totalCount, 20);
  w.Text(row.totalTime, 20);
}

void ReadFields(FieldReader& r, StatisticsRow& row) {
  row.name = r.Text(20);
  row.incomingCount = r.Int(20);
  row.incomingTime = r.Text(20);
  row.outgoingCount = r.Int(20);
  row.outgoingTime = r.Text(20);
  row.totalCount = r.Int(20);
  row.totalTime = r.Text(20);
}

}  // namespace sn
