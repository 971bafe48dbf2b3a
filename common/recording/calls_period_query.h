#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "common/recording/calls_schema.h"
#include "platform/database.h"

namespace sn {

// Which rows of "calls" a call query reads. Texts compare as texts: the table's digits sort
// in time order.
struct CallsPeriod {
  std::string dateFrom;  // "yyyymmdd", first day
  std::string timeFrom;  // "hh:mm:ss", applies on the first day only
  std::string dateTo;    // "yyyymmdd", last day
  std::string timeTo;    // "hh:mm:ss", applies on the last day only
  bool byLines = false;
  // Exact CO values. Empty while byLines is set: only rows whose CO is a single blank.
  std::vector<std::string> lines;
};

// The rows of a period newest first: DATE, TIME, IEXT and insertion all descending, so a
// transfer leg stored in the same second as its call's main row comes before that row.
// Count and rows come from one read snapshot, taken when the object is made and held until
// Finish or destruction: rows written meanwhile are in neither. Every value is a bound
// parameter; the line list travels as one JSON array parameter.
class CallsPeriodQuery {
 public:
  // `db` should be a read-only connection; it must outlive the query.
  CallsPeriodQuery(Database& db, const CallsPeriod& period);

  int64_t Count() const { return count_; }
  // The next row, false after the last.
  bool Next(CallRow& row);
  // Ends the snapshot; Next returns false afterwards.
  void Finish();

 private:
  Transaction snapshot_;
  Statement rows_;
  int64_t count_ = 0;
  bool done_ = false;
  bool finished_ = false;
};

// The texts as one JSON array of strings (for json_each), escaped as JSON requires.
std::string JsonTextArray(const std::vector<std::string>& texts);

}  // namespace sn
