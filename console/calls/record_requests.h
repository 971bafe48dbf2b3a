#pragma once
#include <chrono>
#include <cstdint>
#include <string>

#include "common/protocol/call_requests.h"
#include "console/calls/call_list.h"

namespace sn::console {

// What the record-selection dialog holds when the operator presses OK.
struct QuerySelection {
  bool fromOn = true;
  std::string fromDate;  // "dd.mm.yyyy"
  std::string fromTime;  // "hh:mm:ss"
  bool toOn = true;
  std::string toDate;
  std::string toTime;
  bool byLines = false;
  std::string linesText;  // as typed
  bool byExtensions = false;
  std::string extensionsText;
};

// The last query sent, kept so the next dialog shows it again and pushed calls can be
// checked against it. The period as 64-bit yyyymmddhhmmss numbers.
struct QueryState {
  bool byLines = false;
  std::string linesText;
  bool byExtensions = false;
  std::string extensionsText;
  int64_t from = 0;
  int64_t to = 0;
  bool pending = false;
};

// "d" for the selection: an unchecked start is "01.01.1899" "00:00:00", an unchecked end
// "01.01.2099" "23:59:59"; a time of 7 characters gets its leading "0"; lists trimmed.
QueryCallsRequest QueryRequestOf(const QuerySelection& selection);
// The state the sent request leaves; a period that does not convert keeps `previous`'s
// values (and a failed start leaves the end too).
QueryState QueryStateOf(const QuerySelection& selection, const QueryCallsRequest& sent,
                        const QueryState& previous);

// The key the server finds a call by: the line and "dd.mm.yyyy hh mm ss".
RecordKey RecordKeyOf(const CallRow& row);
// "n" for the rows, in the order given.
DeleteRecordsRequest DeleteRequestOf(const std::vector<CallRow>& rows);
SetKeepFlagRequest KeepRequestOf(const CallRow& row, bool keep);
// "m" with the row's line, date and time as shown and its comment (cut to 100 bytes).
SetCommentRequest CommentRequestOf(const CallRow& row);

// A request that gets no answer: connect, write it whole, close. Empty on success, else why.
std::string SendOneWay(const std::string& host, uint16_t port, const std::string& bytes,
                       std::chrono::milliseconds timeout);

}  // namespace sn::console
