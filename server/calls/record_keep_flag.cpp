#include "common/protocol/call_requests.h"
#include "common/protocol/message_codec.h"
#include "common/recording/recording_trailer.h"
#include "server/calls/record_operations.h"
#include "server/calls/stored_call_edit.h"
#include "server/requests/request_failure.h"

namespace sn::server {
namespace {

void SetKeepFlag(RequestContext& r, const CallParts& parts, const SetKeepFlagRequest& m) {
  EditStoredCall(
      r, parts, KeyOfRecord(m.key), "Флаг хранения",
      [&](std::string_view) {
        return TrailerWrite{1, std::string(1, m.keep ? kKeepProtected : kKeepAllowDelete)};
      },
      [&](Database& db, const std::vector<StoredCallRow>& rows) {
        RunPerRow(db, "UPDATE calls SET NOTAUTODEL = ?2 WHERE rowid = ?1", rows,
                  [&](Statement& s) { s.BindInt64(2, m.keep ? 1 : 0); });
      });
}

}  // namespace

RequestAction ReadSetKeepFlag(RequestContext& request, const CallParts& parts) {
  const Decoded<SetKeepFlagRequest> fields = Receive<SetKeepFlagRequest>(request.connection);
  ThrowUnlessRead(fields);
  return [parts, m = *fields](RequestContext& r) { SetKeepFlag(r, parts, m); };
}

}  // namespace sn::server
