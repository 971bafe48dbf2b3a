#include <mutex>

#include "common/protocol/call_requests.h"
#include "common/protocol/message_codec.h"
#include "server/record_operations.h"
#include "server/request_failure.h"
#include "server/stored_call_access.h"
#include "server/stored_file.h"

namespace sn::server {
namespace {

// The calls of the request that the requester may see; with the database in use their
// rows go in one transaction, and a database failure deletes nothing at all.
std::vector<StoredCallKey> DeleteRows(RequestContext& r, const Requester& requester,
                                      const std::vector<StoredCallKey>& keys) {
  std::vector<StoredCallKey> visible;
  const bool committed =
      WithCallsDatabase(r.state, requester, r.peer, "Удаление записей", [&](Database& db) {
        for (const StoredCallKey& key : keys) {
          const std::vector<StoredCallRow> rows = RowsOfStoredCall(db, key);
          if (!SeesRows(requester.scope, rows)) continue;
          RunPerRow(db, "DELETE FROM calls WHERE rowid = ?1", rows);
          visible.push_back(key);
        }
        return true;
      });
  if (!committed) visible.clear();
  return visible;
}

void DeleteRecords(RequestContext& r, const std::vector<StoredCallKey>& keys) {
  const std::optional<Requester> requester = CopyRequester(r.state, r.peer);
  if (!requester || requester->scope.seesNothing) return;
  const std::string& recFolder = requester->settings.recFolder;
  std::lock_guard lock(r.state.dataLock);
  if (requester->settings.useDb) {
    // Files go only after the rows' deletion is committed.
    for (const StoredCallKey& key : DeleteRows(r, *requester, keys))
      RemoveStoredFile(recFolder, key);
    return;
  }
  for (const StoredCallKey& key : keys)
    if (SeesFile(requester->scope, OpenStoredFile(recFolder, key, false)))
      RemoveStoredFile(recFolder, key);
}

}  // namespace

RequestAction ReadDeleteRecords(RequestContext& request) {
  const Decoded<DeleteRecordsRequest> fields = Receive<DeleteRecordsRequest>(request.connection);
  ThrowUnlessRead(fields);
  std::vector<StoredCallKey> keys;
  for (const RecordKey& key : fields->keys) keys.push_back(KeyOfRecord(key));
  return [keys = std::move(keys)](RequestContext& r) { DeleteRecords(r, keys); };
}

}  // namespace sn::server
