#include "common/protocol/call_requests.h"
#include "common/protocol/message_codec.h"
#include "common/recording/recording_trailer.h"
#include "server/calls/record_operations.h"
#include "server/calls/stored_call_edit.h"
#include "server/requests/request_failure.h"

namespace sn::server {
namespace {

void SetKeepFlag(RequestContext& r, const SetKeepFlagRequest& m) {
  EditStoredCall(
      r, KeyOfRecord(m.key), "Флаг хранения",
      [&](std::string_view) {
        return TrailerWrite{1, std::string(1, m.keep ? kKeepProtected : kKeepAllowDelete)};
      },
      [&](Database& db, const std::vector<StoredCallRow>& rows) {
        RunPerRow(db, "UPDATE calls SET NOTAUTODEL = ?2 WHERE rowid = ?1", rows,
                  [&](Statement& s) { s.BindInt64(2, m.keep ? 1 : 0); });
      });
}

}  // namespace

RequestAction ReadSetKeepFlag(RequestContext& request) {
  const Decoded<SetKeepFlagRequest> fields = Receive<SetKeepFlagRequest>(request.connection);
  ThrowUnlessRead(fields);
  return [m = *fields](RequestContext& r) { SetKeepFlag(r, m); };
}

}  // namespace sn::server
