#include "server/calls/stored_call_rows.h"

#include <algorithm>

#include "common/recording/calls_schema.h"

namespace sn::server {
namespace {

struct Position {
  std::string date;
  std::string time;
  int64_t iext = 0;
  int64_t rowid = 0;
};

void AddRow(std::vector<StoredCallRow>& rows, int64_t rowid, std::string ext) {
  for (const StoredCallRow& r : rows)
    if (r.rowid == rowid) return;
  rows.push_back({rowid, std::move(ext)});
}

// Appends the legs that follow the first row `at` of line `co`.
void AddLegs(Database& db, const std::string& co, const Position& at,
             std::vector<StoredCallRow>& rows) {
  Statement next = db.Prepare(
      "SELECT DATE, TIME, IEXT, rowid FROM calls WHERE CO = ?1 AND IEXT = ?6 AND DATE >= ?2"
      " AND (DATE, TIME, IEXT, rowid) > (?2, ?3, ?4, ?5)"
      " ORDER BY DATE, TIME, IEXT, rowid LIMIT 1");
  next.BindText(1, co).BindText(2, at.date).BindText(3, at.time).BindInt64(4, at.iext);
  next.BindInt64(5, at.rowid).BindInt64(6, kCallFirstRow);
  const bool bounded = next.Step();
  Position end;
  if (bounded)
    end = {next.ColumnText(0), next.ColumnText(1), next.ColumnInt64(2), next.ColumnInt64(3)};

  Statement legs = db.Prepare(
      "SELECT rowid, EXT FROM calls WHERE CO = ?1 AND IEXT = ?6 AND DATE >= ?2"
      " AND (DATE, TIME, IEXT, rowid) > (?2, ?3, ?4, ?5)"
      " AND (?7 = 0 OR (DATE, TIME, IEXT, rowid) < (?8, ?9, ?10, ?11))");
  legs.BindText(1, co).BindText(2, at.date).BindText(3, at.time).BindInt64(4, at.iext);
  legs.BindInt64(5, at.rowid).BindInt64(6, kCallFurtherLeg).BindInt64(7, bounded ? 1 : 0);
  legs.BindText(8, end.date).BindText(9, end.time).BindInt64(10, end.iext);
  legs.BindInt64(11, end.rowid);
  while (legs.Step()) AddRow(rows, legs.ColumnInt64(0), legs.ColumnText(1));
}

}  // namespace

std::vector<StoredCallRow> RowsOfStoredCall(Database& db, const StoredCallKey& key) {
  Statement keyed = db.Prepare(
      "SELECT rowid, EXT, IEXT FROM calls WHERE CO = ?1 AND DATE = ?2 AND TIME = ?3"
      " ORDER BY rowid");
  keyed.BindText(1, key.line).BindText(2, key.rowDate).BindText(3, key.rowTime);
  std::vector<StoredCallRow> rows;
  std::vector<Position> firstRows;
  while (keyed.Step()) {
    const int64_t rowid = keyed.ColumnInt64(0);
    AddRow(rows, rowid, keyed.ColumnText(1));
    if (keyed.ColumnInt64(2) == kCallFirstRow)
      firstRows.push_back({key.rowDate, key.rowTime, kCallFirstRow, rowid});
  }
  for (const Position& at : firstRows) AddLegs(db, key.line, at, rows);
  return rows;
}

void RunPerRow(Database& db, std::string_view sql, const std::vector<StoredCallRow>& rows,
               const std::function<void(Statement&)>& bind) {
  Statement statement = db.Prepare(sql);
  for (const StoredCallRow& row : rows) {
    statement.Reset();
    statement.BindInt64(1, row.rowid);
    if (bind) bind(statement);
    statement.Run();
  }
}

bool SeesAnyRow(const CallScope& scope, const std::vector<StoredCallRow>& rows) {
  return std::any_of(rows.begin(), rows.end(),
                     [&](const StoredCallRow& r) { return scope.SeesExtension(r.ext); });
}

}  // namespace sn::server
