#include "common/recording/calls_schema.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace sn {
namespace {

TEST(CallsTable, ColumnsInTheTablesOwnOrderAndTypes) {
  test::TempDir dir;
  Database db = Database::Create(dir / "Records.mdb");
  CreateCallsTable(db);
  CreateCallsTable(db);  // a second time changes nothing
  const std::pair<const char*, const char*> expected[] = {
      {"CO", "TEXT"},      {"DATE", "TEXT"},         {"TIME", "TEXT"},   {"LENGTH", "TEXT"},
      {"EXT", "TEXT"},     {"IEXT", "INTEGER"},      {"NUMBER", "TEXT"}, {"CALLERID", "TEXT"},
      {"COMMENT", "TEXT"}, {"NOTAUTODEL", "INTEGER"}};
  Statement info = db.Prepare("SELECT name, type FROM pragma_table_info('calls') ORDER BY cid");
  for (const auto& [name, type] : expected) {
    ASSERT_TRUE(info.Step());
    EXPECT_EQ(info.ColumnText(0), name);
    EXPECT_EQ(info.ColumnText(1), type);
  }
  EXPECT_FALSE(info.Step());
  Statement index = db.Prepare("SELECT group_concat(name) FROM pragma_index_info('calls_by_date')");
  ASSERT_TRUE(index.Step());
  EXPECT_EQ(index.ColumnText(0), "DATE,TIME");
}

TEST(CallsTable, InsertedRowsReadBackWholeAndInDateOrder) {
  test::TempDir dir;
  Database db = Database::Create(dir / "Records.mdb");
  CreateCallsTable(db);
  CallRow first{"Ln:1", "20240131", "23:59:58", "100:00:05", "", 0, "", "", " ", 0};
  CallRow second;
  second.co = "Бухгалтерия";
  second.date = "20240201";
  second.time = "00:00:01";
  second.length = "00:01:06";
  second.ext = "201";
  second.iext = kCallLaterPart;
  second.number = "8'); DELETE FROM calls; --";
  second.callerId = "4951234567";
  {
    CallsTable calls(db);
    calls.Insert(second);
    calls.Insert(first);
  }
  Statement read = db.Prepare("SELECT * FROM calls ORDER BY DATE, TIME");
  ASSERT_TRUE(read.Step());
  EXPECT_EQ(ReadCallRow(read), first);
  ASSERT_TRUE(read.Step());
  EXPECT_EQ(ReadCallRow(read), second);
  EXPECT_EQ(ReadCallRow(read).comment, " ");  // as the manager writes it
  EXPECT_FALSE(read.Step());
}

}  // namespace
}  // namespace sn
