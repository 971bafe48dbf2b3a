#include "server/calls/stored_call_edit.h"

#include <mutex>

#include "server/calls/stored_call_access.h"
#include "server/calls/stored_file.h"

namespace sn::server {

void EditStoredCall(RequestContext& request, const CallParts& parts, const StoredCallKey& key,
                    const char* what, const TrailerEditor& trailer, const RowsEditor& rows) {
  const std::optional<Requester> requester =
      CopyRequester(parts.data, parts.consoles, request.peer);
  if (!requester || requester->scope.seesNothing) return;
  const UniqueFd file = OpenStoredFile(requester->settings.recFolder, key, true);
  bool visible = false;
  if (requester->settings.useDb) {
    std::lock_guard lock(parts.data.dataLock);
    WithCallsDatabase(parts.common.log, *requester, request.peer, what, [&](Database& db) {
      const std::vector<StoredCallRow> found = RowsOfStoredCall(db, key);
      visible = SeesRows(requester->scope, found);
      if (visible) rows(db, found);
      return visible;
    });
    visible = visible || requester->scope.unrestricted;
  } else {
    visible = SeesFile(requester->scope, file);
  }
  if (visible) EditTrailer(file, trailer);
}

}  // namespace sn::server
