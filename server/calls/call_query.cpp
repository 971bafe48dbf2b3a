#include "server/calls/call_query.h"

#include "common/protocol/message_codec.h"
#include "common/protocol/query_results_push.h"
#include "common/recording/calls_schema.h"
#include "platform/database.h"
#include "server/calls/call_list_walk.h"
#include "server/calls/database_mode.h"
#include "server/calls/requester.h"
#include "server/calls/store_scan_mode.h"
#include "server/pushes/back_connection.h"
#include "server/requests/request_failure.h"

namespace sn::server {

namespace {

void Answer(const CallParts& parts, const std::string& peer, const CallQuery& query) {
  const std::optional<Requester> requester = CopyRequester(parts.data, parts.consoles, peer);
  if (!requester) return;  // a console that is not logged in is never connected to
  BackConnection back =
      BackConnection::Open(peer, parts.consoles.pushes.options().port, QueryResultsPush::kLetter);
  const bool fromDatabase = requester->settings.useDb;
  FieldWriter mode;
  WriteQueryMode(mode, fromDatabase);
  SendFields(back, mode);
  if (!fromDatabase) {
    SendStoreScanAnswer(parts.common, query, *requester, back);
  } else if (requester->scope.seesNothing) {
    SendEmptyDatabaseAnswer(back);
  } else {
    try {
      SendDatabaseAnswer(requester->settings.dbFolder + "/" + kCallsDatabaseName, query,
                         requester->scope, back);
    } catch (const DatabaseError& e) {
      parts.common.log.Write("Запрос звонков от " + peer + " прерван: " + e.what());
    } catch (const BadCallRow& e) {
      parts.common.log.Write("Запрос звонков от " + peer + " прерван: " + e.what());
    }
  }
  back.Close();
}

}  // namespace

RequestAction ReadCallQuery(RequestContext& request, const CallParts& parts) {
  const Decoded<QueryCallsRequest> fields = Receive<QueryCallsRequest>(request.connection);
  ThrowUnlessRead(fields);
  std::optional<CallQuery> query = ParseCallQuery(*fields);
  if (!query) throw RequestFailure("неверные условия запроса");
  return [parts, query = std::move(*query)](RequestContext& r) { Answer(parts, r.peer, query); };
}

}  // namespace sn::server
