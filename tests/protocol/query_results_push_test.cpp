#include "common/protocol/query_results_push.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/protocol/message_codec.h"
#include "protocol/golden.h"

namespace sn {
namespace {

using test::F;

std::vector<CallListRecord> Calls(int n) {
  std::vector<CallListRecord> calls;
  for (int i = 0; i < n; ++i)
    calls.push_back({"03.02.2026 14:05:09", "Приёмная " + std::to_string(i), "00:01:30", "incoming",
                     "101", "4951112233", "", i % 2 == 0, 0});
  return calls;
}

TEST(QueryResultsPush, EmptyDatabaseAnswer) {
  QueryResultsPush m;
  EXPECT_EQ(EncodeMessage(m),
            std::string("f\0", 2) + F("y", 2) + F("y", 10) + F("0", 10) + F("0", 10));
}

TEST(QueryResultsPush, TwoHundredFiftyCallsAreBlocksOf100And100And50ThenZeros) {
  QueryResultsPush m;
  m.progress = {1, 50, 100};
  m.calls = Calls(250);
  const std::string b = Encode(m);
  size_t at = 0;
  const auto next = [&](size_t n) {
    std::string piece = b.substr(at, n);
    at += n;
    return piece;
  };
  EXPECT_EQ(next(2), F("y", 2));
  EXPECT_EQ(next(10), F("1", 10));
  EXPECT_EQ(next(10), F("50", 10));
  EXPECT_EQ(next(10), F("100", 10));
  EXPECT_EQ(next(10), F("y", 10));
  EXPECT_EQ(next(10), F("2", 10));
  for (int block = 0; block < 2; ++block) {
    const std::string bytes = next(19000);
    EXPECT_EQ(bytes.substr(0, 187), CallListRecordBytes(m.calls[block * 100]));
    EXPECT_EQ(bytes.substr(99 * 187, 187), CallListRecordBytes(m.calls[block * 100 + 99]));
    EXPECT_EQ(bytes.substr(18700), std::string(300, '\0'));
  }
  EXPECT_EQ(next(10), F("50", 10));
  const std::string last = next(19000);
  EXPECT_EQ(last.substr(49 * 187, 187), CallListRecordBytes(m.calls[249]));
  EXPECT_EQ(last.substr(9350), std::string(19000 - 9350, '\0'));
  EXPECT_EQ(at, b.size());

  EXPECT_EQ(Decode<QueryResultsPush>(b).value(), m);
}

TEST(QueryResultsPush, ExactlyOneHundredCallsSendNoLastBlock) {
  QueryResultsPush m;
  m.calls = Calls(100);
  const std::string b = Encode(m);
  EXPECT_EQ(b.size(), 2 + 10 + 10 + 19000 + 10u);
  EXPECT_EQ(b.substr(b.size() - 10), F("0", 10));
  EXPECT_EQ(Decode<QueryResultsPush>(b).value(), m);
}

TEST(QueryResultsPush, StoreScanBatchesOfTenThenNo) {
  QueryResultsPush m;
  m.fromDatabase = false;
  for (int i = 0; i < 23; ++i)
    m.scanned.push_back({"03.02.2026 14:05:09", "Линия", "00:00:10", "1", "101", "", "", false, 0});
  const std::string b = Encode(m);
  EXPECT_EQ(b.size(), 2 + 3 * 20 + 23 * 338 + 10u);
  EXPECT_EQ(b.substr(0, 2 + 20), F("n", 2) + F("yes", 10) + F("10", 10));
  const size_t third = 2 + 2 * (20 + 10 * 338);
  EXPECT_EQ(b.substr(third, 20), F("yes", 10) + F("3", 10));
  EXPECT_EQ(b.substr(b.size() - 10), F("no", 10));
  EXPECT_EQ(Decode<QueryResultsPush>(b).value(), m);

  m.scanned.clear();
  EXPECT_EQ(Encode(m), F("n", 2) + F("no", 10));
}

TEST(QueryResultsPush, LyingCountsAreRefused) {
  // More full blocks than the bytes can hold.
  const auto blocks = Decode<QueryResultsPush>(F("y", 2) + F("y", 10) + F("1000", 10));
  ASSERT_FALSE(blocks.ok());
  EXPECT_EQ(blocks.error().kind, DecodeError::Kind::kTooLarge);
  // A batch of more than ten records.
  const auto batch = Decode<QueryResultsPush>(F("n", 2) + F("yes", 10) + F("11", 10) +
                                              std::string(11 * 338, 'x') + F("no", 10));
  ASSERT_FALSE(batch.ok());
  EXPECT_EQ(batch.error().kind, DecodeError::Kind::kTooLarge);
  // A rest that does not match the records of the last block.
  FieldWriter w;
  WriteCallListBlock(w, Calls(3));
  const auto rest =
      Decode<QueryResultsPush>(F("y", 2) + F("y", 10) + F("0", 10) + F("5", 10) + w.bytes());
  ASSERT_FALSE(rest.ok());
  EXPECT_EQ(rest.error().kind, DecodeError::Kind::kMalformed);
  EXPECT_FALSE(Decode<QueryResultsPush>(F("x", 2)).ok());
}

}  // namespace
}  // namespace sn
