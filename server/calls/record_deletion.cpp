#include <algorithm>
#include <array>
#include <mutex>

#include "common/protocol/byte_source.h"
#include "common/protocol/call_requests.h"
#include "common/protocol/message_codec.h"
#include "server/calls/record_operations.h"
#include "server/calls/stored_call_access.h"
#include "server/calls/stored_file.h"
#include "server/requests/peer_rights.h"
#include "server/requests/request_failure.h"

namespace sn::server {
namespace {

// The calls of the batch that the requester may see; with the database in use their
// rows go in one transaction, and a database failure deletes nothing of the batch.
std::vector<StoredCallKey> DeleteRows(RequestContext& r, const CallParts& parts,
                                      const Requester& requester,
                                      const std::vector<StoredCallKey>& keys, bool& failed) {
  std::vector<StoredCallKey> visible;
  const bool committed =
      WithCallsDatabase(parts.common.log, requester, r.peer, "Удаление записей", [&](Database& db) {
        for (const StoredCallKey& key : keys) {
          const std::vector<StoredCallRow> rows = RowsOfStoredCall(db, key);
          if (!SeesRows(requester.scope, rows)) continue;
          RunPerRow(db, "DELETE FROM calls WHERE rowid = ?1", rows);
          visible.push_back(key);
        }
        return true;
      });
  failed = !committed;
  if (!committed) visible.clear();
  return visible;
}

// One batch under dataLock; false when the request must end here (the database failed or
// the sender is no longer a console that may see calls).
bool DeleteBatch(RequestContext& r, const CallParts& parts,
                 const std::vector<StoredCallKey>& keys) {
  const std::optional<Requester> requester = CopyRequester(parts.data, parts.consoles, r.peer);
  if (!requester || requester->scope.seesNothing) return false;
  const std::string& recFolder = requester->settings.recFolder;
  std::lock_guard lock(parts.data.dataLock);
  if (requester->settings.useDb) {
    bool failed = false;
    // Files go only after the rows' deletion is committed.
    for (const StoredCallKey& key : DeleteRows(r, parts, *requester, keys, failed))
      RemoveStoredFile(recFolder, key);
    return !failed;
  }
  for (const StoredCallKey& key : keys)
    if (SeesFile(requester->scope, OpenStoredFile(recFolder, key, false)))
      RemoveStoredFile(recFolder, key);
  return true;
}

// The keys come off the connection a batch at a time, so neither memory nor dataLock grows
// with the count: other consoles get the lock between batches. A connection that ends
// early ends the request; the batches before stay deleted.
void DeleteInBatches(RequestContext& r, const CallParts& parts, size_t count) {
  StreamSource source(r.connection, count * kRecordKeySize);
  FieldReader reader(source);
  std::vector<StoredCallKey> batch;
  batch.reserve(std::min(count, kDeleteBatchKeys));
  while (count > 0) {
    const size_t n = std::min(count, kDeleteBatchKeys);
    batch.clear();
    for (size_t i = 0; i < n; ++i) {
      RecordKey key;
      ReadFields(reader, key);
      batch.push_back(KeyOfRecord(key));
    }
    count -= n;
    if (!DeleteBatch(r, parts, batch)) return;
  }
}

// A refused sender's keys are read and dropped in fixed slices: the request is read whole,
// as for any refused request, without keeping any of it.
void Discard(TcpStream& connection, size_t bytes) {
  std::array<char, 64 * 1024> slice;
  while (bytes > 0) {
    const size_t n = std::min(bytes, slice.size());
    connection.ReadExactly(slice.data(), n);
    bytes -= n;
  }
}

}  // namespace

RequestAction ReadDeleteRecords(RequestContext& request, const CallParts& parts) {
  StreamSource source(request.connection);
  FieldReader reader(source);
  const size_t count = reader.Count(10, kRecordKeySize);  // a bad count ends the request
  // The right decides before any key is read: without it nothing of the keys is kept.
  if (!CheckPeerRight(parts.data, parts.consoles, request.peer, Right::kDeleteRecords)) {
    Discard(request.connection, count * kRecordKeySize);
    return {};
  }
  return [parts, count](RequestContext& r) { DeleteInBatches(r, parts, count); };
}

}  // namespace sn::server
