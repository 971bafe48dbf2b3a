#include "server/calls/record_operations.h"

#include "common/protocol/call_requests.h"

namespace sn::server {

void AddRecordOperations(Dispatcher& dispatcher) {
  dispatcher.Add(DownloadRecordingRequest::kLetter, ReadDownload);
  dispatcher.Add(SetCommentRequest::kLetter, ReadSetComment);
  dispatcher.Add(DeleteRecordsRequest::kLetter, ReadDeleteRecords);
  dispatcher.Add(SetKeepFlagRequest::kLetter, ReadSetKeepFlag);
}

}  // namespace sn::server
