#include "support/call_rows.h"

#include "platform/database.h"

namespace sn::test {

std::vector<CallRow> AllCallRows(const std::string& path) {
  Database db = Database::Open(path);
  Statement select = db.Prepare(
      "SELECT CO, DATE, TIME, LENGTH, EXT, IEXT, NUMBER, CALLERID, COMMENT, NOTAUTODEL "
      "FROM calls ORDER BY rowid");
  std::vector<CallRow> rows;
  while (select.Step()) rows.push_back(ReadCallRow(select));
  return rows;
}

}  // namespace sn::test
