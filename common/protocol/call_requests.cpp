#include "common/protocol/call_requests.h"

namespace sn {

void WriteFields(FieldWriter& w, const QueryCallsRequest& m) {
  w.Text(m.dateFrom, 30);
  w.Text(m.timeFrom, 30);
  w.Text(m.dateTo, 30);
  w.Text(m.timeTo, 30);
  w.Text(m.byLines, 1);
  w.Text(m.lines, 500);
  w.Text(m.byExt, 1);
  w.Text(m.exts, 500);
}

void ReadFields(FieldReader& r, QueryCallsRequest& m) {
  m.dateFrom = r.Text(30);
  m.timeFrom = r.Text(30);
  m.dateTo = r.Text(30);
  m.timeTo = r.Text(30);
  m.byLines = r.Text(1);
  m.lines = r.Text(500);
  m.byExt = r.Text(1);
  m.exts = r.Text(500);
}

void WriteFields(FieldWriter& w, const DownloadRecordingRequest& m) {
  WriteFields(w, m.key);
}

void ReadFields(FieldReader& r, DownloadRecordingRequest& m) {
  ReadFields(r, m.key);
}

void WriteFields(FieldWriter& w, const SetCommentRequest& m) {
  w.Text(m.line, 30);
  w.Text(m.date, 30);
  w.Text(m.time, 30);
  w.Text(m.comment, 100);
}

void ReadFields(FieldReader& r, SetCommentRequest& m) {
  m.line = r.Text(30);
  m.date = r.Text(30);
  m.time = r.Text(30);
  m.comment = r.Text(100);
}

void WriteFields(FieldWriter& w, const DeleteRecordsRequest& m) {
  WriteCounted(w, 10, m.keys);
}

void ReadFields(FieldReader& r, DeleteRecordsRequest& m) {
  m.keys = ReadCounted<RecordKey>(r, 10, kRecordKeySize);
}

void WriteFields(FieldWriter& w, const SetKeepFlagRequest& m) {
  WriteFields(w, m.key);
  w.Flag(m.keep);
}

void ReadFields(FieldReader& r, SetKeepFlagRequest& m) {
  ReadFields(r, m.key);
  m.keep = r.Flag();
}

void WriteFields(FieldWriter& w, const LearnIdlePatternRequest& m) {
  w.Text(m.serial, 30);
}

void ReadFields(FieldReader& r, LearnIdlePatternRequest& m) {
  m.serial = r.Text(30);
}

void WriteFields(FieldWriter& w, const LearnIdlePatternReply& m) {
  w.Number(m.idleA, 3);
  w.Number(m.idleB, 3);
}

void ReadFields(FieldReader& r, LearnIdlePatternReply& m) {
  m.idleA = r.Int(3);
  m.idleB = r.Int(3);
}

void WriteFields(FieldWriter& w, const StatisticsRequest& m) {
  w.Text(m.dateFrom, 30);
  w.Text(m.dateTo, 30);
  w.Text(m.perExtension ? "0" : "1", 1);
}

void ReadFields(FieldReader& r, StatisticsRequest& m) {
  m.dateFrom = r.Text(30);
  m.dateTo = r.Text(30);
  m.perExtension = r.Text(1) == "0";
}

void WriteFields(FieldWriter& w, const StatisticsReply& m) {
  WriteCounted(w, 10, m.rows);
}

void ReadFields(FieldReader& r, StatisticsReply& m) {
  m.rows = ReadCounted<StatisticsRow>(r, 10, kStatisticsRowSize);
}

}  // namespace sn
