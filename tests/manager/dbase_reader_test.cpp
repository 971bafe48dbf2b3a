#include "manager/dbase_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace sn::manager {
namespace {

// A dBase III file built byte by byte from the format: 32-byte file header (version, date,
// record count, header length, record length), 32-byte field descriptors, 0x0D, records of
// deletion flag + fields, 0x1A.
struct Column {
  const char* name;
  char type;
  uint8_t length;
};

std::string Header(uint32_t count, const std::vector<Column>& columns) {
  uint16_t recordLength = 1;
  for (const auto& c : columns) recordLength = static_cast<uint16_t>(recordLength + c.length);
  const uint16_t headerLength = static_cast<uint16_t>(32 + 32 * columns.size() + 1);
  std::string h(32, '\0');
  h[0] = 0x03;
  h[1] = 126, h[2] = 1, h[3] = 1;
  for (int i = 0; i < 4; ++i) h[4 + i] = static_cast<char>(count >> (8 * i));
  h[8] = static_cast<char>(headerLength & 0xFF), h[9] = static_cast<char>(headerLength >> 8);
  h[10] = static_cast<char>(recordLength & 0xFF), h[11] = static_cast<char>(recordLength >> 8);
  for (const auto& c : columns) {
    std::string d(32, '\0');
    d.replace(0, std::string(c.name).size(), c.name);
    d[11] = c.type;
    d[16] = static_cast<char>(c.length);
    h += d;
  }
  h += '\x0D';
  return h;
}

const std::vector<Column> kColumns = {{"NAME", 'C', 10}, {"NUM", 'N', 4}};

std::string Record(const std::string& name, const std::string& num) {
  std::string r = " " + name;
  r.resize(11, ' ');
  r += num;
  r.resize(15, ' ');
  return r;
}

TEST(DbaseTable, ReadsHeaderFieldsAndRecords) {
  test::TempDir dir;
  // "Иван" in 1251.
  test::WriteWholeFile(dir / "t.dbf", Header(2, kColumns) + Record("\xC8\xE2\xE0\xED", "  12") +
                                          Record("Bob", "7") + "\x1A");
  auto table = DbaseTable::Open(dir / "t.dbf");
  ASSERT_TRUE(table);
  EXPECT_EQ(table->recordCount(), 2u);
  EXPECT_EQ(table->recordLength(), 15);
  EXPECT_EQ(table->headerLength(), 32 + 64 + 1);
  ASSERT_EQ(table->fields().size(), 2u);
  EXPECT_EQ(table->fields()[1].offset, 11u);
  EXPECT_EQ(table->FieldIndex("num"), 1);
  EXPECT_EQ(table->FieldIndex("Name"), 0);
  EXPECT_EQ(table->FieldIndex("other"), -1);
  std::string raw;
  ASSERT_TRUE(table->ReadRecord(0, &raw));
  EXPECT_EQ(table->FieldText(raw, 0), "Иван");
  EXPECT_EQ(table->FieldText(raw, 1), "12");
  ASSERT_TRUE(table->ReadRecord(1, &raw));
  EXPECT_EQ(table->FieldText(raw, 0), "Bob");
  EXPECT_FALSE(table->ReadRecord(2, &raw));
}

struct HalfCase {
  const char* what;
  uint32_t headerCount;
  size_t bytesOfLastRecord;  // of the third record
  uint32_t expected;
};

class HalfAppended : public testing::TestWithParam<HalfCase> {};

TEST_P(HalfAppended, OnlyCountedWholeRecordsAreServed) {
  const HalfCase& c = GetParam();
  test::TempDir dir;
  std::string bytes = Header(c.headerCount, kColumns) + Record("a", "1") + Record("b", "2") +
                      Record("c", "3").substr(0, c.bytesOfLastRecord);
  test::WriteWholeFile(dir / "t.dbf", bytes);
  auto table = DbaseTable::Open(dir / "t.dbf");
  ASSERT_TRUE(table);
  EXPECT_EQ(table->headerRecordCount(), c.headerCount);
  EXPECT_EQ(table->recordCount(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Records, HalfAppended,
                         testing::Values(HalfCase{"counted, bytes partly there", 3, 7, 2},
                                         HalfCase{"counted, no bytes yet", 3, 0, 2},
                                         HalfCase{"written, not yet counted", 2, 15, 2},
                                         HalfCase{"count beyond every byte", 40, 15, 3},
                                         HalfCase{"whole and counted", 3, 15, 3}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(DbaseTable, BadFilesAreReportedNotRead) {
  test::TempDir dir;
  std::string error;
  bool openFailed = false;
  EXPECT_FALSE(DbaseTable::Open(dir / "missing.dbf", &error, &openFailed));
  EXPECT_TRUE(openFailed);

  test::WriteWholeFile(dir / "short.dbf", std::string(10, '\x03'));
  EXPECT_FALSE(DbaseTable::Open(dir / "short.dbf", &error, &openFailed));
  EXPECT_FALSE(openFailed);
  EXPECT_FALSE(error.empty());

  std::string zeroLength = Header(1, kColumns);
  zeroLength[10] = zeroLength[11] = 0;
  test::WriteWholeFile(dir / "zero.dbf", zeroLength);
  EXPECT_FALSE(DbaseTable::Open(dir / "zero.dbf"));

  // A pipe under the table's name is no table, and nobody writing it does not hold the reader.
  ASSERT_EQ(::mkfifo((dir / "pipe.dbf").c_str(), 0644), 0);
  error.clear();
  EXPECT_FALSE(DbaseTable::Open(dir / "pipe.dbf", &error, &openFailed));
  EXPECT_FALSE(openFailed);
  EXPECT_FALSE(error.empty());
}

TEST(RecordText, BlanksControlCharactersAndCutsAtTheRecordEnd) {
  const std::string record(
      " 12\x01"
      "3\0 4  ",
      10);
  EXPECT_EQ(RecordText(record, 1, 7), "12 3  4");
  EXPECT_EQ(RecordText("abc", 1, 10), "bc");
  EXPECT_EQ(RecordText("abc", 5, 10), "");
}

}  // namespace
}  // namespace sn::manager
