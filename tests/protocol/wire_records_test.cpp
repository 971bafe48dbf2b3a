#include "common/protocol/wire_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/protocol/message_codec.h"
#include "protocol/golden.h"

namespace sn {
namespace {

using test::F;
using test::P;

// A whole-record wrapper so the records go through the one Encode/Decode pair.
template <class T>
std::string Bytes(const T& record) {
  FieldWriter w;
  WriteFields(w, record);
  return w.Take();
}

template <class T>
T Parse(const std::string& bytes) {
  BufferSource source(bytes);
  FieldReader r(source);
  T record{};
  ReadFields(r, record);
  EXPECT_EQ(source.Remaining(), 0u);
  return record;
}

TEST(WireRecords, AudioFormatRecordIsSixDecimalFieldsInTheCatalogueOrder) {
  AudioFormatRecord format;
  format.formatTag = 85;
  format.avgBytesPerSec = 4000;
  format.channels = 1;
  format.bitsPerSample = 0;
  format.blockAlign = 1;
  format.samplesPerSec = 8000;
  format.cbSize = 12;  // not carried
  const std::string golden =
      F("85", 10) + F("4000", 10) + F("1", 10) + F("0", 10) + F("1", 10) + F("8000", 10);
  EXPECT_EQ(Bytes(format), golden);
  format.cbSize = 0;
  EXPECT_EQ(Parse<AudioFormatRecord>(golden), format);
}

TEST(WireRecords, CodecListIsYesEntriesEndedByNo) {
  CodecListEntry entry{"GSM 6.10 (8,000 кГц, моно)", {0x31, 1, 8000, 1625, 65, 0, 0}};
  FieldWriter w;
  WriteCodecList(w, std::vector<CodecListEntry>{entry});
  const std::string golden = F("yes", 3) + F("49", 10) + F("1625", 10) + F("1", 10) + F("0", 10) +
                             F("65", 10) + F("8000", 10) +
                             F("GSM 6.10 (8,000 \xEA\xC3\xF6, \xEC\xEE\xED\xEE)", 100) + F("no", 3);
  EXPECT_EQ(w.bytes(), golden);
  EXPECT_EQ(w.bytes().size(), kWireCodecEntrySize + 3);
  BufferSource source(golden);
  FieldReader r(source);
  EXPECT_EQ(ReadCodecList(r), std::vector<CodecListEntry>{entry});
}

TEST(WireRecords, CodecListOfMoreThanFortyEntriesIsRefused) {
  std::string bytes;
  for (int i = 0; i < 41; ++i)
    bytes += F("yes", 3) + F("6", 10) + F("8000", 10) + F("1", 10) + F("8", 10) + F("1", 10) +
             F("8000", 10) + F("x", 100);
  bytes += F("no", 3);
  BufferSource source(bytes);
  FieldReader r(source);
  try {
    ReadCodecList(r);
    FAIL() << "accepted 41 entries";
  } catch (const ProtocolError& e) {
    EXPECT_EQ(e.kind(), DecodeError::Kind::kTooLarge);
  }
}

TEST(WireRecords, UserDataLoginForm) {
  UserData user{"Оператор", "secret", "101-103", "Смена 1", true, false, true, false};
  const std::string golden = F("\xCE\xEF\xE5\xF0\xE0\xF2\xEE\xF0", 100) + F("secret", 100) +
                             F("1", 1) + F("0", 1) + F("101-103", 500) + F("1", 1) + F("0", 1) +
                             F("\xD1\xEC\xE5\xED\xE0 1", 500);
  ASSERT_EQ(golden.size(), kWireUserDataSize);
  EXPECT_EQ(Bytes(user), golden);
  EXPECT_EQ(Parse<UserData>(golden), user);
}

TEST(WireRecords, RecordKey) {
  const RecordKey key{"Линия 5", "03.02.2026 14 05 09"};
  const std::string golden = F("\xCB\xE8\xED\xE8\xFF 5", 30) + F("03.02.2026 14 05 09", 30);
  EXPECT_EQ(Bytes(key), golden);
  EXPECT_EQ(Parse<RecordKey>(golden), key);
}

CallListRecord SampleCall(std::string line) {
  return {"03.02.2026 14:05:09",
          std::move(line),
          "00:01:30",
          "84951234567",
          "101,102",
          "4951112233",
          "важный",
          true,
          0};
}

TEST(WireRecords, CallListRecordIsBlankPadded187Bytes) {
  const std::string golden = P("03.02.2026 14:05:09", 20) + P("Trunk 1", 20) + P("00:01:30", 10) +
                             P("84951234567", 35) + P("101,102", 50) + P("4951112233", 30) +
                             P("\xE2\xE0\xE6\xED\xFB\xE9", 20) + "1" + "0";
  ASSERT_EQ(golden.size(), kCallListRecordSize);
  EXPECT_EQ(CallListRecordBytes(SampleCall("Trunk 1")), golden);
  EXPECT_EQ(ParseCallListRecord(golden), SampleCall("Trunk 1"));
}

TEST(WireRecords, CyrillicAndOverlongTextsKeepTheRecordSizes) {
  // 20 Cyrillic letters are 40 UTF-8 bytes but 20 bytes of 1251: exactly the line's width.
  const std::string longName = "ПриёмнаяДиректораОтд";
  const std::string overlong = longName + "ела продаж";
  for (const std::string& name : {longName, overlong, std::string("Линия")}) {
    const std::string bytes = CallListRecordBytes(SampleCall(name));
    ASSERT_EQ(bytes.size(), kCallListRecordSize) << name;
    EXPECT_EQ(bytes.substr(40, 8), "00:01:30") << name;  // the next field did not move
    ScannedCallRecord scanned{"03.02.2026 14:05:09", name + name, "00:01:30", "1", "101", "2",
                              "комментарий",         false,       2};
    EXPECT_EQ(Bytes(scanned).size(), kScannedCallRecordSize) << name;
  }
  EXPECT_EQ(ParseCallListRecord(CallListRecordBytes(SampleCall(overlong))).line, longName);
}

TEST(WireRecords, ScannedCallRecord) {
  const ScannedCallRecord record{
      "03.02.2026 14:05:09", "Линия", "00:00:10", "123", "101,102", "555", "", true, 1};
  const std::string golden = F("03.02.2026 14:05:09", 30) + F("\xCB\xE8\xED\xE8\xFF", 30) +
                             F("00:00:10", 10) + F("123", 35) + F("101,102", 100) + F("555", 30) +
                             F("", 100) + F("1", 1) + F("1", 2);
  ASSERT_EQ(golden.size(), kScannedCallRecordSize);
  EXPECT_EQ(Bytes(record), golden);
  EXPECT_EQ(Parse<ScannedCallRecord>(golden), record);
}

TEST(WireRecords, StatisticsRow) {
  const StatisticsRow row{"101", 3, "00:10:00", 0, "00:00:00", 3, "00:10:00"};
  const std::string golden = F("101", 20) + F("3", 20) + F("00:10:00", 20) + F("0", 20) +
                             F("00:00:00", 20) + F("3", 20) + F("00:10:00", 20);
  ASSERT_EQ(golden.size(), kStatisticsRowSize);
  EXPECT_EQ(Bytes(row), golden);
  EXPECT_EQ(Parse<StatisticsRow>(golden), row);
}

TEST(WireRecords, CallListBlockHoldsRecordsThenZeros) {
  std::vector<CallListRecord> records;
  for (int i = 0; i < 50; ++i) records.push_back(SampleCall("Линия " + std::to_string(i)));
  FieldWriter w;
  WriteCallListBlock(w, records);
  const std::string& block = w.bytes();
  ASSERT_EQ(block.size(), kCallListBlockSize);
  EXPECT_EQ(block.substr(0, 187), CallListRecordBytes(records[0]));
  EXPECT_EQ(block.substr(49 * 187, 187), CallListRecordBytes(records[49]));
  EXPECT_EQ(block.substr(9350), std::string(19000 - 9350, '\0'));
  BufferSource source(block);
  FieldReader r(source);
  EXPECT_EQ(ReadCallListBlock(r), records);
}

TEST(WireRecords, CallListBlockThatIsNotWholeRecordsIsRefused) {
  const std::string block = F(std::string(187 + 5, 'x'), kCallListBlockSize);
  BufferSource source(block);
  FieldReader r(source);
  EXPECT_THROW(ReadCallListBlock(r), ProtocolError);
}

}  // namespace
}  // namespace sn
