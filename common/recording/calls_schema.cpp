#include "common/recording/calls_schema.h"

namespace sn {

void CreateCallsTable(Database& db) {
  // DATE and TIME are text in the system's own digits ("yyyymmdd", "hh:mm:ss"), so text order
  // is time order and the index serves date ranges, retention by day and statistics.
  db.Exec(
      "CREATE TABLE IF NOT EXISTS calls ("
      " CO TEXT NOT NULL DEFAULT '',"
      " DATE TEXT NOT NULL DEFAULT '',"
      " TIME TEXT NOT NULL DEFAULT '',"
      " LENGTH TEXT NOT NULL DEFAULT '',"
      " EXT TEXT NOT NULL DEFAULT '',"
      " IEXT INTEGER NOT NULL DEFAULT 0,"
      " NUMBER TEXT NOT NULL DEFAULT '',"
      " CALLERID TEXT NOT NULL DEFAULT '',"
      " COMMENT TEXT NOT NULL DEFAULT ' ',"
      " NOTAUTODEL INTEGER NOT NULL DEFAULT 0);"
      "CREATE INDEX IF NOT EXISTS calls_by_date ON calls (DATE, TIME);");
}

CallRow ReadCallRow(const Statement& row, int c) {
  CallRow r;
  ReadCallRow(row, r, c);
  return r;
}

void ReadCallRow(const Statement& row, CallRow& r, int c) {
  r.co.assign(row.ColumnView(c + 0));
  r.date.assign(row.ColumnView(c + 1));
  r.time.assign(row.ColumnView(c + 2));
  r.length.assign(row.ColumnView(c + 3));
  r.ext.assign(row.ColumnView(c + 4));
  r.iext = row.ColumnInt64(c + 5);
  r.number.assign(row.ColumnView(c + 6));
  r.callerId.assign(row.ColumnView(c + 7));
  r.comment.assign(row.ColumnView(c + 8));
  r.notAutoDel = row.ColumnInt64(c + 9);
}

CallsTable::CallsTable(Database& db)
    : insert_(db.Prepare(
          "INSERT INTO calls (CO, DATE, TIME, LENGTH, EXT, IEXT, NUMBER, CALLERID, COMMENT,"
          " NOTAUTODEL) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)")) {}

void CallsTable::Insert(const CallRow& row) {
  insert_.Reset();
  insert_.BindText(1, row.co)
      .BindText(2, row.date)
      .BindText(3, row.time)
      .BindText(4, row.length)
      .BindText(5, row.ext)
      .BindInt64(6, row.iext)
      .BindText(7, row.number)
      .BindText(8, row.callerId)
      .BindText(9, row.comment)
      .BindInt64(10, row.notAutoDel);
  insert_.Run();
  insert_.Reset();  // frees the statement's read of the table at once
}

}  // namespace sn
