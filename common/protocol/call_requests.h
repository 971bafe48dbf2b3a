#pragma once
#include <string>
#include <vector>

#include "common/protocol/field_reader.h"
#include "common/protocol/field_writer.h"
#include "common/protocol/wire_records.h"

namespace sn {

// The requests on stored calls, and the replies of "p" and "z".

// "d": dateFrom[30] "dd.mm.yyyy", timeFrom[30] "hh:mm:ss", dateTo[30], timeTo[30],
// byLines[1], lines[500] (number list of line names), byExt[1], exts[500]. byLines and byExt
// stay texts: the two query modes test them differently.
struct QueryCallsRequest {
  static constexpr char kLetter = 'd';
  std::string dateFrom;
  std::string timeFrom;
  std::string dateTo;
  std::string timeTo;
  std::string byLines;
  std::string lines;
  std::string byExt;
  std::string exts;
  bool operator==(const QueryCallsRequest&) const = default;
};

// "i": a RecordKey. The reply is the stored file's raw bytes until the server closes.
struct DownloadRecordingRequest {
  static constexpr char kLetter = 'i';
  RecordKey key;
  bool operator==(const DownloadRecordingRequest&) const = default;
};

// "m": line[30], date[30] "dd.mm.yyyy", time[30] "hh:mm:ss", comment[100].
struct SetCommentRequest {
  static constexpr char kLetter = 'm';
  std::string line;
  std::string date;
  std::string time;
  std::string comment;
  bool operator==(const SetCommentRequest&) const = default;
};

// "n": count[10], count x RecordKey.
struct DeleteRecordsRequest {
  static constexpr char kLetter = 'n';
  std::vector<RecordKey> keys;
  bool operator==(const DeleteRecordsRequest&) const = default;
};

// "r": RecordKey, keep[1] ("1": automatic deletion off).
struct SetKeepFlagRequest {
  static constexpr char kLetter = 'r';
  RecordKey key;
  bool keep = false;
  bool operator==(const SetKeepFlagRequest&) const = default;
};

// "p": serial[30].
struct LearnIdlePatternRequest {
  static constexpr char kLetter = 'p';
  std::string serial;
  bool operator==(const LearnIdlePatternRequest&) const = default;
};

// Reply of "p": a[3], b[3]; 256 and 256 when nothing was learned.
struct LearnIdlePatternReply {
  int idleA = 256;
  int idleB = 256;
  bool operator==(const LearnIdlePatternReply&) const = default;
};

// "z": dateFrom[30], dateTo[30], kind[1] ("0" per extension, anything else per trunk line).
struct StatisticsRequest {
  static constexpr char kLetter = 'z';
  std::string dateFrom;
  std::string dateTo;
  bool perExtension = true;
  bool operator==(const StatisticsRequest&) const = default;
};

// Reply of "z": n[10], n x StatisticsRow.
struct StatisticsReply {
  std::vector<StatisticsRow> rows;
  bool operator==(const StatisticsReply&) const = default;
};

void WriteFields(FieldWriter& w, const QueryCallsRequest& m);
void ReadFields(FieldReader& r, QueryCallsRequest& m);
void WriteFields(FieldWriter& w, const DownloadRecordingRequest& m);
void ReadFields(FieldReader& r, DownloadRecordingRequest& m);
void WriteFields(FieldWriter& w, const SetCommentRequest& m);
void ReadFields(FieldReader& r, SetCommentRequest& m);
void WriteFields(FieldWriter& w, const DeleteRecordsRequest& m);
void ReadFields(FieldReader& r, DeleteRecordsRequest& m);
void WriteFields(FieldWriter& w, const SetKeepFlagRequest& m);
void ReadFields(FieldReader& r, SetKeepFlagRequest& m);
void WriteFields(FieldWriter& w, const LearnIdlePatternRequest& m);
void ReadFields(FieldReader& r, LearnIdlePatternRequest& m);
void WriteFields(FieldWriter& w, const LearnIdlePatternReply& m);
void ReadFields(FieldReader& r, LearnIdlePatternReply& m);
void WriteFields(FieldWriter& w, const StatisticsRequest& m);
void ReadFields(FieldReader& r, StatisticsRequest& m);
void WriteFields(FieldWriter& w, const StatisticsReply& m);
void ReadFields(FieldReader& r, StatisticsReply& m);

}  // namespace sn
