/*
 * Checks the writers that make call tables and CTI event files for other tests. Each format is
 * checked twice: byte by byte at fixed positions, and through the readers that take such files,
 * DbaseTable with ParseCallRecord and ParseCtiEventFields. That way a mistake shared by a writer
 * and its reader still shows up in the bytes. The last test repeats the main steps with the two
 * built programs, looking at exit status, printed text and the files they leave.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/recording/cti_legs.h"
#include "manager/call_accounting_follower.h"
#include "manager/dbase_reader.h"
#include "support/temp_dir.h"
#include "tools/cti_event_writer.h"
#include "tools/dbase_writer.h"

namespace sn::tools {
namespace {

// Puts four bytes together, lowest first: 02 01 00 00 gives 258. `at` + 3 must lie inside `b`.
uint32_t Le32(const std::string& b, size_t at) {
  auto u = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(b[at + i])); };
  return u(0) | u(1) << 8 | u(2) << 16 | u(3) << 24;
}
// The cast to unsigned char matters from 0x80 up. The header length 481 is stored as E1 01, and a
// signed E1 would turn the sum negative before it is cut to 16 bits.
uint16_t Le16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) |
                               static_cast<unsigned char>(b[at + 1]) << 8);
}

TEST(CallsDbfWriter, WritesADbaseTableWithTheFieldsWhereTheFollowerReadsThem) {
  test::TempDir dir;
  const std::string path = dir / "Calls.dbf";
  std::string error;
  ASSERT_TRUE(CreateCallsDbf(path, &error)) << error;
  // The refused call must not harm the file, whose bytes are read next.
  EXPECT_FALSE(CreateCallsDbf(path, &error));  // never over an existing file

  std::string bytes = test::ReadWholeFile(path);
  // A dBASE header has 32 fixed bytes, 32 for each of the 14 fields and one closing 0x0D: 481 in
  // all.
  const size_t headerLength = 32 + 14 * 32 + 1;
  // The one byte more is the end-of-file mark 0x1A.
  ASSERT_EQ(bytes.size(), headerLength + 1);
  EXPECT_EQ(bytes[0], '\x03');
  EXPECT_EQ(Le32(bytes, 4), 0u);
  EXPECT_EQ(Le16(bytes, 8), headerLength);
  // The record length, which counts the deletion flag too.
  EXPECT_EQ(Le16(bytes, 10), 150);
  // The length 5 is given because the literal would otherwise end at its zero byte; the name must
  // be followed by one. The field's type letter stands at byte 11 of its 32.
  EXPECT_EQ(bytes.substr(32, 5), std::string("DATE\0", 5));
  EXPECT_EQ(bytes[32 + 11], 'D');
  EXPECT_EQ(bytes[headerLength - 1], '\x0D');
  EXPECT_EQ(bytes.back(), '\x1A');

  ASSERT_EQ(
      AppendCall(path,
                 {"20260105", "CO12", "101", "84951234567", true, "10:15", "42", "89161112233"},
                 &error),
      1u);
  bytes = test::ReadWholeFile(path);
  // 481 + 150 + 1 = 632: the new record takes the place of the old end mark, and one new mark
  // follows it.
  ASSERT_EQ(bytes.size(), headerLength + 150 + 1);
  EXPECT_EQ(Le32(bytes, 4), 1u);
  EXPECT_EQ(bytes.back(), '\x1A');
  // Positions of the relied-on fields, counted after the record's deletion flag.
  const size_t data = headerLength + 1;
  // A blank flag means that the record is not deleted.
  EXPECT_EQ(bytes[headerLength], ' ');
  EXPECT_EQ(bytes.substr(data + 0, 8), "20260105");
  // Short values are filled up with blanks on the right, so the comparison includes the filling.
  EXPECT_EQ(bytes.substr(data + 8, 6), "CO12  ");
  EXPECT_EQ(bytes.substr(data + 18, 6), "101   ");
  EXPECT_EQ(bytes.substr(data + 30, 11), "84951234567");
  EXPECT_EQ(bytes.substr(data + 66, 1), "*");
  EXPECT_EQ(bytes.substr(data + 96, 5), "10:15");
  EXPECT_EQ(bytes.substr(data + 101, 5), "42   ");
  EXPECT_EQ(bytes.substr(data + 131, 16), "89161112233     ");

  // Read back by field name, and as the follower takes it.
  auto table = manager::DbaseTable::Open(path);
  ASSERT_TRUE(table);
  std::string raw;
  ASSERT_TRUE(table->ReadRecord(0, &raw));
  // The field is found by a lower-case name here and by an upper-case one in the next test. The
  // text comes back without its filling.
  EXPECT_EQ(table->FieldText(raw, table->FieldIndex("callerid")), "89161112233");
  const manager::CallRecord r = manager::ParseCallRecord(raw);
  EXPECT_EQ(r.identity.trunk, "CO12");
  EXPECT_EQ(r.number, "84951234567");
  EXPECT_TRUE(r.legMark);
  EXPECT_EQ(r.callerId, "89161112233");
}

TEST(CallsDbfWriter, AnEmptyCallNumberTakesTheRecordsNumber) {
  test::TempDir dir;
  const std::string path = dir / "Calls.dbf";
  std::string error;
  ASSERT_TRUE(CreateCallsDbf(path, &error));
  // Two equal calls are both stored. Records count from 0, so record 1 is the second.
  ASSERT_TRUE(AppendCall(path, {"20260105", "T", "1", "2", false, "10:15", "", ""}, &error));
  ASSERT_TRUE(AppendCall(path, {"20260105", "T", "1", "2", false, "10:15", "", ""}, &error));
  auto table = manager::DbaseTable::Open(path);
  ASSERT_TRUE(table);
  std::string raw;
  ASSERT_TRUE(table->ReadRecord(1, &raw));
  EXPECT_EQ(table->FieldText(raw, table->FieldIndex("CALLNO")), "2");
  // Appending does not create a table that is missing.
  EXPECT_FALSE(AppendCall(dir / "missing.dbf", {}, &error));
}

TEST(CtiEventWriter, FourBlankPaddedFieldsOf50BytesIn1251) {
  const std::string bytes = CtiEventFileBytes({"CO12", "7", "Иван", ""});
  ASSERT_EQ(bytes.size(), 200u);
  EXPECT_EQ(bytes.substr(0, 50), "CO12" + std::string(46, ' '));
  EXPECT_EQ(bytes.substr(50, 50), "7" + std::string(49, ' '));
  // Four Cyrillic letters take 8 bytes in UTF-8 and 4 in code page 1251, so 46 blanks follow.
  EXPECT_EQ(bytes.substr(100, 50), "\xC8\xE2\xE0\xED" + std::string(46, ' '));
  EXPECT_EQ(bytes.substr(150, 50), std::string(50, ' '));
  // A value of 60 characters is cut to 50, and byte 51 is already the first blank of the next
  // field.
  EXPECT_EQ(CtiEventFileBytes({std::string(60, 'x'), "", "", ""}).substr(0, 51),
            std::string(50, 'x') + " ");
  // What the readers make of it.
  EXPECT_EQ(ParseCtiEventFields(bytes), (std::array<std::string, 4>{"CO12", "7", "Иван", ""}));
}

TEST(CtiEventWriter, WritesOneFileNamedByItsKind) {
  test::TempDir dir;
  std::string error;
  auto path = WriteCtiEventFile(dir.path(), "changedat", {"EXT101", "1", "2", ""}, "_x", &error);
  ASSERT_TRUE(path) << error;
  EXPECT_EQ(*path, dir / "changedat_x");
  EXPECT_EQ(test::ReadWholeFile(*path).size(), 200u);
  EXPECT_FALSE(WriteCtiEventFile(dir.path(), "changedat", {}, "_x", &error));  // exists
  EXPECT_FALSE(WriteCtiEventFile(dir.path(), "bogus", {}, "", &error));
  // A suffix with "/" is refused, since it could lead out of the folder.
  EXPECT_FALSE(WriteCtiEventFile(dir.path(), "cal", {}, "/../x", &error));
  // Without a suffix two files of one kind must still get different names.
  auto a = WriteCtiEventFile(dir.path(), "cal", {}, "", &error);
  auto b = WriteCtiEventFile(dir.path(), "cal", {}, "", &error);
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
}

TEST(FixtureCommands, SnCallsDbfAndSnCtiEvent) {
  test::TempDir dir;
  const std::string calls = test::BinaryDir() + "/sn-calls-dbf";
  const std::string cti = test::BinaryDir() + "/sn-cti-event";
  const std::string out = dir / "out.txt";
  // std::system gives a wait status, and 0 means that the command ran and exited with 0. The paths
  // stand in single quotes for the shell.
  ASSERT_EQ(std::system((calls + " --help > '" + out + "'").c_str()), 0);
  EXPECT_NE(test::ReadWholeFile(out).find("Usage: sn-calls-dbf"), std::string::npos);
  ASSERT_EQ(std::system((cti + " --help > '" + out + "'").c_str()), 0);
  EXPECT_NE(test::ReadWholeFile(out).find("Usage: sn-cti-event"), std::string::npos);
  EXPECT_NE(std::system((calls + " 2>/dev/null").c_str()), 0);
  EXPECT_NE(std::system((cti + " cal 2>/dev/null").c_str()), 0);

  const std::string table = dir / "Calls.dbf";
  ASSERT_EQ(std::system((calls + " create '" + table + "'").c_str()), 0);
  ASSERT_EQ(
      std::system((calls + " append '" + table +
                   "' --trunk CO12 --ext 101 --number 555 --caller-id 777 --leg > '" + out + "'")
                      .c_str()),
      0);
  EXPECT_EQ(test::ReadWholeFile(out), "1\n");
  // This append lacks options the one above had and must fail; the record count of 1 below shows
  // that it added nothing.
  EXPECT_NE(std::system((calls + " append '" + table + "' --trunk CO12 2>/dev/null").c_str()), 0);
  auto t = manager::DbaseTable::Open(table);
  ASSERT_TRUE(t);
  ASSERT_EQ(t->recordCount(), 1u);
  std::string raw;
  ASSERT_TRUE(t->ReadRecord(0, &raw));
  const manager::CallRecord r = manager::ParseCallRecord(raw);
  EXPECT_EQ(r.number, "555");
  EXPECT_EQ(r.callerId, "777");
  EXPECT_EQ(r.identity.extension, "101");
  EXPECT_TRUE(r.legMark);
  EXPECT_EQ(r.identity.text1.size(), 8u);  // today's date

  // The '' reaches the program as an empty third field, and --name 1 puts "1" after the kind,
  // giving "del1".
  ASSERT_EQ(
      std::system(
          (cti + " del '" + dir.path() + "' CO12 7 '' 5551234 --name 1 > '" + out + "'").c_str()),
      0);
  EXPECT_EQ(test::ReadWholeFile(out), dir / "del1" + "\n");
  EXPECT_EQ(ParseCtiEventFields(test::ReadWholeFile(dir / "del1")),
            (std::array<std::string, 4>{"CO12", "7", "", "5551234"}));
}

}  // namespace
}  // namespace sn::tools
