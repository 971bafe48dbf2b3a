#include "common/protocol/query_results_push.h"

#include <algorithm>
#include <stdexcept>

#include "common/protocol/decode_result.h"

namespace sn {

namespace {

constexpr int kMaxProgressValues = 100;

}  // namespace

void WriteQueryMode(FieldWriter& w, bool fromDatabase) {
  w.Text(fromDatabase ? "y" : "n", 2);
}

void WriteQueryProgress(FieldWriter& w, int percent) {
  w.Number(percent, 10);
}

void WriteCallListAnswer(FieldWriter& w, std::span<const CallListRecord> calls) {
  w.Text("y", 10);
  const size_t full = calls.size() / kCallListBlockRecords;
  w.Number(static_cast<int64_t>(full), 10);
  for (size_t i = 0; i < full; ++i)
    WriteCallListBlock(w, calls.subspan(i * kCallListBlockRecords, kCallListBlockRecords));
  const size_t rest = calls.size() % kCallListBlockRecords;
  w.Number(static_cast<int64_t>(rest), 10);
  if (rest > 0) WriteCallListBlock(w, calls.subspan(full * kCallListBlockRecords));
}

void WriteScanBatch(FieldWriter& w, std::span<const ScannedCallRecord> batch) {
  if (batch.empty() || batch.size() > kScanBatchRecords)
    throw std::invalid_argument("a scan batch holds 1 to 10 records");
  w.Text("yes", 10);
  w.Number(static_cast<int64_t>(batch.size()), 10);
  for (const auto& record : batch) WriteFields(w, record);
}

void WriteScanEnd(FieldWriter& w) {
  w.Text("no", 10);
}

void WriteFields(FieldWriter& w, const QueryResultsPush& m) {
  WriteQueryMode(w, m.fromDatabase);
  if (m.fromDatabase) {
    for (int percent : m.progress) WriteQueryProgress(w, percent);
    WriteCallListAnswer(w, m.calls);
    return;
  }
  const std::span<const ScannedCallRecord> all(m.scanned);
  for (size_t at = 0; at < all.size(); at += kScanBatchRecords)
    WriteScanBatch(w, all.subspan(at, std::min(kScanBatchRecords, all.size() - at)));
  WriteScanEnd(w);
}

namespace {

void ReadDatabaseAnswer(FieldReader& r, QueryResultsPush& m) {
  for (;;) {
    const std::string text = r.Text(10);
    if (text == "y") break;
    int32_t percent = 0;
    if (!ParseWireInt(text, percent))
      throw ProtocolError(DecodeError::Kind::kMalformed, "progress \"" + text + "\"");
    if (m.progress.size() == kMaxProgressValues)
      throw ProtocolError(DecodeError::Kind::kTooLarge, "more than 100 progress values");
    m.progress.push_back(percent);
  }
  const size_t full = r.Count(10, kCallListBlockSize);
  for (size_t i = 0; i < full; ++i) {
    auto block = ReadCallListBlock(r);
    if (block.size() != kCallListBlockRecords)
      throw ProtocolError(DecodeError::Kind::kMalformed, "a full block of fewer than 100 calls");
    m.calls.insert(m.calls.end(), block.begin(), block.end());
  }
  const size_t rest = r.Count(10, 0, kCallListBlockRecords - 1);
  if (rest == 0) return;
  auto last = ReadCallListBlock(r);
  if (last.size() != rest)
    throw ProtocolError(DecodeError::Kind::kMalformed, "last block does not hold rest calls");
  m.calls.insert(m.calls.end(), last.begin(), last.end());
}

void ReadScanAnswer(FieldReader& r, QueryResultsPush& m) {
  for (;;) {
    const std::string mark = r.Text(10);
    if (mark == "no") return;
    if (mark != "yes")
      throw ProtocolError(DecodeError::Kind::kMalformed, "batch mark \"" + mark + "\"");
    const size_t n = r.Count(10, kScannedCallRecordSize, kScanBatchRecords);
    if (n == 0) throw ProtocolError(DecodeError::Kind::kMalformed, "empty batch");
    for (size_t i = 0; i < n; ++i) ReadFields(r, m.scanned.emplace_back());
  }
}

}  // namespace

void ReadFields(FieldReader& r, QueryResultsPush& m) {
  const std::string mode = r.Text(2);
  if (mode != "y" && mode != "n")
    throw ProtocolError(DecodeError::Kind::kMalformed, "query mode \"" + mode + "\"");
  m.fromDatabase = mode == "y";
  if (m.fromDatabase)
    ReadDatabaseAnswer(r, m);
  else
    ReadScanAnswer(r, m);
}

}  // namespace sn
