#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/protocol/wire_records.h"
#include "common/recording/calls_schema.h"
#include "server/calls/call_query_request.h"
#include "server/calls/call_scope.h"

namespace sn::server {

// A row whose LENGTH is no duration where one must be summed; the walk stops on it.
class BadCallRow : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Turns the rows of a period, fed newest first, into the answer's records. A call's further
// transfer legs (IEXT 2) wait per line until that line's next main row (IEXT 0), which
// becomes one record with every extension (main row first, then the legs earliest first)
// and the summed length; main rows without legs and later parts (IEXT 1) make a record each;
// legs whose main row never comes are dropped. Records the query's extension filter or the
// user's scope leaves out are not made.
class CallListWalk {
 public:
  CallListWalk(const CallQuery& query, const CallScope& scope) : query_(query), scope_(scope) {}

  // The record the row completes, if any. Its texts are the row's and the walk's own: they
  // hold until the row changes or the next call. Throws BadCallRow.
  std::optional<CallListRecordView> Row(const CallRow& row);

 private:
  struct PendingLegs {
    std::string line;
    std::string extensions;  // the legs' EXT joined with ",", earliest first
    int64_t seconds = 0;
  };

  std::optional<CallListRecordView> Single(const CallRow& row);
  CallListRecordView ViewOfRow(const CallRow& row);
  PendingLegs* PendingOf(const std::string& line);

  const CallQuery& query_;
  const CallScope& scope_;
  std::vector<PendingLegs> pending_;
  // What a record shows that no column holds as it is.
  std::string dateTime_;
  std::string groupedExtensions_;
  std::string groupedDuration_;
};

}  // namespace sn::server
