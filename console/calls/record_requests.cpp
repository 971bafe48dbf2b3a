#include "console/calls/record_requests.h"

#include "common/text/trimmed.h"
#include "platform/tcp_stream.h"

namespace sn::console {
namespace {

std::string TimeText(const std::string& typed) {
  std::string t = Trimmed(typed);
  if (t.size() == 7) t = "0" + t;
  return t;
}

}  // namespace

QueryCallsRequest QueryRequestOf(const QuerySelection& s) {
  QueryCallsRequest r;
  r.dateFrom = s.fromOn ? Trimmed(s.fromDate) : "01.01.1899";
  r.timeFrom = s.fromOn ? TimeText(s.fromTime) : "00:00:00";
  r.dateTo = s.toOn ? Trimmed(s.toDate) : "01.01.2099";
  r.timeTo = s.toOn ? TimeText(s.toTime) : "23:59:59";
  r.byLines = s.byLines ? "1" : "0";
  r.lines = Trimmed(s.linesText);
  r.byExt = s.byExtensions ? "1" : "0";
  r.exts = Trimmed(s.extensionsText);
  return r;
}

QueryState QueryStateOf(const QuerySelection& s, const QueryCallsRequest& sent,
                        const QueryState& previous) {
  QueryState q = previous;
  q.byLines = s.byLines;
  q.byExtensions = s.byExtensions;
  q.linesText = s.linesText;
  q.extensionsText = s.extensionsText;
  const int64_t from = CallStart(sent.dateFrom, sent.timeFrom);
  if (from >= 0) {
    q.from = from;
    const int64_t to = CallStart(sent.dateTo, sent.timeTo);
    if (to >= 0) q.to = to;
  }
  q.pending = true;
  return q;
}

RecordKey RecordKeyOf(const CallRow& row) {
  std::string time = row.cells[kColTime];
  if (time.size() > 2) time[2] = ' ';
  if (time.size() > 5) time[5] = ' ';
  return {row.cells[kColLine], row.cells[kColDate] + " " + time};
}

DeleteRecordsRequest DeleteRequestOf(const std::vector<CallRow>& rows) {
  DeleteRecordsRequest r;
  for (const CallRow& row : rows) r.keys.push_back(RecordKeyOf(row));
  return r;
}

SetKeepFlagRequest KeepRequestOf(const CallRow& row, bool keep) {
  return {RecordKeyOf(row), keep};
}

SetCommentRequest CommentRequestOf(const CallRow& row) {
  return {row.cells[kColLine], row.cells[kColDate], row.cells[kColTime], row.cells[kColComment]};
}

std::string SendOneWay(const std::string& host, uint16_t port, const std::string& bytes,
                       std::chrono::milliseconds timeout) {
  try {
    TcpStream s = TcpStream::Connect(host, port, timeout);
    s.SetWriteTimeout(timeout);
    s.WriteAll(bytes.data(), bytes.size());
    s.Close();
    return {};
  } catch (const std::exception& e) {
    return e.what();
  }
}

}  // namespace sn::console
