#include "server/calls/record_operations.h"

#include "common/protocol/call_requests.h"

namespace sn::server {

void AddRecordOperations(Dispatcher& dispatcher, const CallParts& parts) {
  dispatcher.Add(DownloadRecordingRequest::kLetter, ReadDownload, parts);
  dispatcher.Add(SetCommentRequest::kLetter, ReadSetComment, parts);
  dispatcher.Add(DeleteRecordsRequest::kLetter, ReadDeleteRecords, parts);
  dispatcher.Add(SetKeepFlagRequest::kLetter, ReadSetKeepFlag, parts);
}

}  // namespace sn::server
