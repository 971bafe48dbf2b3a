#include "console/calls/query_reception.h"

#include <gtest/gtest.h>

#include "common/protocol/byte_source.h"
#include "common/protocol/decode_result.h"
#include "common/protocol/query_results_push.h"

namespace sn::console {
namespace {

CallListRecord Record(int i) {
  CallListRecord r;
  char dt[32];
  std::snprintf(dt, sizeof dt, "%02d.01.2026 %02d:%02d:%02d", 1 + i % 28, i / 3600 % 24,
                i / 60 % 60, i % 60);
  r.dateTime = dt;
  r.line = "Линия " + std::to_string(i);
  r.duration = "00:00:10";
  r.number = std::to_string(i);
  r.extensions = "101";
  r.keep = i % 2 == 1;
  return r;
}

struct Received {
  std::vector<CallRow> rows;
  std::vector<int> progress;
  std::vector<size_t> counts;
};

Received Receive(const std::string& bytes) {
  Received got;
  QueryReceptionEvents e;
  e.progress = [&](int p) { got.progress.push_back(p); };
  e.counted = [&](size_t n, bool) { got.counts.push_back(n); };
  BufferSource source(bytes);
  FieldReader reader(source);
  got.rows = ReceiveQueryResults(reader, e);
  return got;
}

TEST(QueryReception, DatabaseAnswersOfEverySizeFillInTheOrderSent) {
  for (size_t n : {size_t{0}, size_t{250}, size_t{10100}}) {
    std::vector<CallListRecord> calls;
    for (size_t i = 0; i < n; ++i) calls.push_back(Record(static_cast<int>(i)));
    FieldWriter w;
    WriteQueryMode(w, true);
    for (int p : {10, 50}) WriteQueryProgress(w, p);
    WriteCallListAnswer(w, calls);
    const Received got = Receive(w.Take());
    ASSERT_EQ(got.rows.size(), n);
    EXPECT_EQ(got.progress, (std::vector<int>{10, 50, 100}));
    for (size_t i = 0; i < n; i += 97) {
      EXPECT_EQ(got.rows[i].cells[kColLine], calls[i].line);
      EXPECT_EQ(got.rows[i].cells[kColDate] + " " + got.rows[i].cells[kColTime], calls[i].dateTime);
      EXPECT_EQ(got.rows[i].keep, calls[i].keep);
    }
    if (n == 10100) {
      EXPECT_EQ(got.counts, std::vector<size_t>{10000});
    }
  }
}

TEST(QueryReception, AScanInThreeBatchesComesNewestFirstAndACutOffThrows) {
  const auto scanned = [](const char* dateTime, const char* line) {
    ScannedCallRecord s;
    s.dateTime = dateTime;
    s.line = line;
    s.duration = "00:00:01";
    return s;
  };
  FieldWriter w;
  WriteQueryMode(w, false);
  const std::vector<ScannedCallRecord> b1 = {scanned("02.01.2026 10:00:00", "a"),
                                             scanned("01.01.2026 10:00:00", "b")};
  const std::vector<ScannedCallRecord> b2 = {scanned("03.01.2026 10:00:00", "c")};
  const std::vector<ScannedCallRecord> b3 = {scanned("02.01.2026 10:00:00", "d"),
                                             scanned("01.12.2025 10:00:00", "e")};
  WriteScanBatch(w, b1);
  WriteScanBatch(w, b2);
  WriteScanBatch(w, b3);
  WriteScanEnd(w);
  const std::string bytes = w.Take();
  const Received got = Receive(bytes);
  std::string order;
  for (const CallRow& r : got.rows) order += r.cells[kColLine];
  EXPECT_EQ(order, "cadbe");  // equal starts keep their arrival order

  for (size_t cut : {size_t{1}, size_t{30}, bytes.size() - 5})
    EXPECT_THROW(Receive(bytes.substr(0, cut)), std::exception) << cut;
  FieldWriter db;
  WriteQueryMode(db, true);
  WriteQueryProgress(db, 5);
  const std::vector<CallListRecord> some = {Record(1)};
  WriteCallListAnswer(db, some);
  const std::string dbBytes = db.Take();
  EXPECT_THROW(Receive(dbBytes.substr(0, dbBytes.size() - 100)), std::exception);
}

TEST(QueryReception, AScanOldestFirstComesNewestFirstWithUndatedCallsLast) {
  // The scan walks the day folders oldest first; a call whose start does not read as a date
  // goes after every dated one, in arrival order.
  FieldWriter w;
  WriteQueryMode(w, false);
  std::string expected;
  std::vector<ScannedCallRecord> batch;
  for (int i = 0; i < 250; ++i) {
    ScannedCallRecord s;
    char dt[32];
    std::snprintf(dt, sizeof dt, "%02d.01.2026 10:%02d:00", 1 + i / 10, i % 10 / 2);
    s.dateTime = i % 50 == 7 ? "??.01.2026 10:00:00" : dt;
    s.line = std::to_string(i);
    batch.push_back(s);
    if (batch.size() == kScanBatchRecords) {
      WriteScanBatch(w, batch);
      batch.clear();
    }
  }
  WriteScanEnd(w);
  const Received got = Receive(w.Take());
  ASSERT_EQ(got.rows.size(), 250u);
  std::vector<int> dated, undated;
  for (int i = 249; i >= 0; --i)
    if (i % 50 != 7) dated.push_back(i);
  for (int i = 0; i < 250; ++i)
    if (i % 50 == 7) undated.push_back(i);
  // Two calls a minute: the later arrival of an equal start comes after the earlier one.
  for (size_t k = 0; k + 1 < dated.size(); ++k)
    if (dated[k] / 2 == dated[k + 1] / 2) std::swap(dated[k], dated[k + 1]), ++k;
  std::vector<int> order;
  for (const CallRow& r : got.rows) order.push_back(std::stoi(r.cells[kColLine]));
  std::vector<int> want = dated;
  want.insert(want.end(), undated.begin(), undated.end());
  EXPECT_EQ(order, want);
}

}  // namespace
}  // namespace sn::console
