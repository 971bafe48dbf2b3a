#pragma once
#include <span>
#include <vector>

#include "common/protocol/field_reader.h"
#include "common/protocol/field_writer.h"
#include "common/protocol/wire_records.h"

namespace sn {

// "f", the answer to a call query on the back-connection to the console, after mode[2]:
// database mode "y": progress[10] values, "y"[10], nBlocks[10], nBlocks full CallListBlocks,
// rest[10], and one more block when rest > 0;
// store scan mode "n": batches "yes"[10], count[10] (1..10), count x ScannedCallRecord, then
// "no"[10].
struct QueryResultsPush {
  static constexpr char kLetter = 'f';
  bool fromDatabase = true;
  std::vector<int> progress;          // database mode: the percent figures as sent, rising 1..100
  std::vector<CallListRecord> calls;  // database mode
  std::vector<ScannedCallRecord> scanned;  // store scan mode
  bool operator==(const QueryResultsPush&) const = default;
};

constexpr size_t kScanBatchRecords = 10;

// The pieces, in the order the server sends them while it works.
void WriteQueryMode(FieldWriter& w, bool fromDatabase);  // mode[2]
void WriteQueryProgress(FieldWriter& w, int percent);
// "y", nBlocks, the blocks, rest and the last block.
void WriteCallListAnswer(FieldWriter& w, std::span<const CallListRecord> calls);
// One batch of 1..10 records (std::invalid_argument otherwise).
void WriteScanBatch(FieldWriter& w, std::span<const ScannedCallRecord> batch);
void WriteScanEnd(FieldWriter& w);

// The whole answer (after the command field) from the pieces above.
void WriteFields(FieldWriter& w, const QueryResultsPush& m);
void ReadFields(FieldReader& r, QueryResultsPush& m);

}  // namespace sn
