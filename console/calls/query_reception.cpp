#include "console/calls/query_reception.h"

#include <algorithm>
#include <numeric>

#include "common/protocol/decode_result.h"
#include "common/protocol/query_results_push.h"
#include "common/protocol/wire_records.h"

namespace sn::console {
namespace {

constexpr size_t kMaxProgressFigures = 1000;

// "dd.mm.yyyy hh:mm:ss" split into the list's date and time.
CallRow RowOf(const std::string& dateTime, const std::string& line, const std::string& duration,
              const std::string& number, const std::string& extensions, const std::string& callerId,
              const std::string& comment, bool keep, int part) {
  const std::string date = dateTime.substr(0, 10);
  const std::string time = dateTime.size() > 11 ? dateTime.substr(11, 8) : std::string();
  return MakeCallRow(line, date, time, duration, extensions, number, callerId, part, comment, keep);
}

void Report(const QueryReceptionEvents& e, size_t count, bool scanning) {
  if (e.counted) e.counted(count, scanning);
}

void Arrived(const QueryReceptionEvents& e) {
  if (e.arrived) e.arrived();
}

std::vector<CallRow> ReadDatabase(FieldReader& r, const QueryReceptionEvents& e) {
  for (size_t figures = 0;; ++figures) {
    const std::string text = r.Text(10);
    Arrived(e);
    if (text.starts_with("y")) break;
    int32_t percent = 0;
    if (!ParseWireInt(text, percent) || figures == kMaxProgressFigures)
      throw ProtocolError(DecodeError::Kind::kMalformed, "progress \"" + text + "\"");
    if (e.progress) e.progress(percent);
  }
  if (e.progress) e.progress(100);
  std::vector<CallRow> rows;
  const size_t blocks = r.Count(10, kCallListBlockSize);
  for (size_t b = 0; b < blocks; ++b) {
    const std::vector<CallListRecord> block = ReadCallListBlock(r);
    Arrived(e);
    if (block.size() != kCallListBlockRecords)
      throw ProtocolError(DecodeError::Kind::kMalformed, "a full block of fewer than 100 calls");
    if (b > 0 && b % 100 == 0) Report(e, b * 100, false);
    for (const CallListRecord& c : block)
      rows.push_back(RowOf(c.dateTime, c.line, c.duration, c.number, c.extensions, c.callerId,
                           c.comment, c.keep, 0));
  }
  const size_t rest = r.Count(10, 0, kCallListBlockRecords - 1);
  if (rest > 0) {
    const std::vector<CallListRecord> block = ReadCallListBlock(r);
    if (block.size() < rest)
      throw ProtocolError(DecodeError::Kind::kMalformed, "last block holds fewer calls");
    for (size_t i = 0; i < rest; ++i) {
      const CallListRecord& c = block[i];
      rows.push_back(RowOf(c.dateTime, c.line, c.duration, c.number, c.extensions, c.callerId,
                           c.comment, c.keep, 0));
    }
  }
  return rows;
}

// Newest first, equal starts in arrival order. Sorted once at the end: placing each call as
// it comes would move every row before it, and a whole-store scan brings hundreds of
// thousands.
std::vector<CallRow> NewestFirst(std::vector<CallRow> rows, const std::vector<int64_t>& starts) {
  std::vector<size_t> order(rows.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return starts[a] > starts[b]; });
  std::vector<CallRow> sorted;
  sorted.reserve(rows.size());
  for (size_t i : order) sorted.push_back(std::move(rows[i]));
  return sorted;
}

std::vector<CallRow> ReadScan(FieldReader& r, const QueryReceptionEvents& e) {
  std::vector<CallRow> rows;
  std::vector<int64_t> starts;
  for (;;) {
    if (r.Text(10) != "yes") return NewestFirst(std::move(rows), starts);
    Arrived(e);
    const size_t n = r.Count(10, kScannedCallRecordSize, kScanBatchRecords);
    const size_t before = rows.size();
    for (size_t i = 0; i < n; ++i) {
      ScannedCallRecord s;
      ReadFields(r, s);
      Arrived(e);
      CallRow row = RowOf(s.dateTime, s.line, s.duration, s.number, s.extensions, s.callerId,
                          s.comment, s.keep, s.partIndex);
      starts.push_back(CallStart(row.cells[kColDate], row.cells[kColTime]));
      rows.push_back(std::move(row));
    }
    if (rows.size() / 100 > before / 100) Report(e, rows.size(), true);
  }
}

}  // namespace

std::vector<CallRow> ReceiveQueryResults(FieldReader& r, const QueryReceptionEvents& e) {
  const std::string mode = r.Text(2);
  return mode == "n" ? ReadScan(r, e) : ReadDatabase(r, e);
}

}  // namespace sn::console
