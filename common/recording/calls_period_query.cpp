#include "common/recording/calls_period_query.h"

#include <cstdio>
#include <string_view>

namespace sn {

namespace {

// ?1 dateFrom, ?2 dateTo, ?3 timeFrom, ?4 timeTo, ?5 byLines, ?6 the lines as JSON.
constexpr std::string_view kPeriodWhere =
    " FROM calls WHERE DATE >= ?1 AND DATE <= ?2"
    " AND (DATE <> ?1 OR TIME >= ?3) AND (DATE <> ?2 OR TIME <= ?4)"
    " AND (?5 = 0 OR CO IN (SELECT value FROM json_each(?6)))";

constexpr std::string_view kCountSelect = "SELECT count(*)";
constexpr std::string_view kRowsSelect =
    "SELECT CO, DATE, TIME, LENGTH, EXT, IEXT, NUMBER, CALLERID, COMMENT, NOTAUTODEL";
constexpr std::string_view kNewestFirst = " ORDER BY DATE DESC, TIME DESC, IEXT DESC, rowid DESC";

void BindPeriod(Statement& s, const CallsPeriod& p, const std::string& lines) {
  s.BindText(1, p.dateFrom)
      .BindText(2, p.dateTo)
      .BindText(3, p.timeFrom)
      .BindText(4, p.timeTo)
      .BindInt64(5, p.byLines ? 1 : 0)
      .BindText(6, lines);
}

}  // namespace

std::string JsonTextArray(const std::vector<std::string>& texts) {
  std::string json = "[";
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) json += ',';
    json += '"';
    for (const char c : texts[i]) {
      const auto u = static_cast<unsigned char>(c);
      if (c == '"' || c == '\\') {
        json += '\\';
        json += c;
      } else if (u < 0x20) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
        json += escaped;
      } else {
        json += c;
      }
    }
    json += '"';
  }
  json += ']';
  return json;
}

CallsPeriodQuery::CallsPeriodQuery(Database& db, const CallsPeriod& period)
    : snapshot_(db, Transaction::Kind::kRead),
      rows_(db.Prepare(std::string(kRowsSelect) + std::string(kPeriodWhere) +
                       std::string(kNewestFirst))) {
  // A requested but empty line list selects the rows without a line name (CO " ").
  const std::string lines =
      period.byLines && period.lines.empty() ? JsonTextArray({" "}) : JsonTextArray(period.lines);
  // The count is read first: it takes the snapshot the rows are then read from.
  Statement count = db.Prepare(std::string(kCountSelect) + std::string(kPeriodWhere));
  BindPeriod(count, period, lines);
  if (count.Step()) count_ = count.ColumnInt64(0);
  BindPeriod(rows_, period, lines);
}

bool CallsPeriodQuery::Next(CallRow& row) {
  if (done_) return false;
  if (!rows_.Step()) {
    done_ = true;
    return false;
  }
  ReadCallRow(rows_, row);
  return true;
}

void CallsPeriodQuery::Finish() {
  if (finished_) return;
  finished_ = true;
  done_ = true;
  rows_.Reset();  // a statement still reading would keep the snapshot open
  snapshot_.Commit();
}

}  // namespace sn
