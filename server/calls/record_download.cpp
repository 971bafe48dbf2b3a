#include <unistd.h>

#include <cerrno>

#include "common/protocol/call_requests.h"
#include "common/protocol/message_codec.h"
#include "server/calls/record_operations.h"
#include "server/calls/stored_call_access.h"
#include "server/calls/stored_file.h"
#include "server/requests/request_failure.h"

namespace sn::server {
namespace {

// Whether a restricted user may see the call: its rows when the database is in use.
bool MaySee(const TextLog& log, const Requester& requester, const std::string& peer,
            const StoredCallKey& key, const UniqueFd& file) {
  if (requester.scope.unrestricted || !requester.settings.useDb)
    return SeesFile(requester.scope, file);
  try {
    Database db = Database::OpenReadOnly(CallsDatabasePath(requester.settings));
    return SeesRows(requester.scope, RowsOfStoredCall(db, key));
  } catch (const DatabaseError& e) {
    log.Write("Выгрузка записи для " + peer + ": ошибка базы данных: " + e.what());
    return false;
  }
}

// The file from its first byte to its last, as it is; the end is the connection closing.
void SendFile(const UniqueFd& file, TcpStream& connection) {
  std::string buffer(64 * 1024, '\0');
  for (;;) {
    const ssize_t n = ::read(file.get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    connection.WriteAll(buffer.data(), static_cast<size_t>(n));
  }
}

void Download(RequestContext& r, const CallParts& parts, const StoredCallKey& key) {
  const std::optional<Requester> requester = CopyRequester(parts.data, parts.consoles, r.peer);
  if (!requester) return;
  const UniqueFd file = OpenStoredFile(requester->settings.recFolder, key, false);
  if (!file.ok() || !MaySee(parts.common.log, *requester, r.peer, key, file)) return;
  SendFile(file, r.connection);
}

}  // namespace

RequestAction ReadDownload(RequestContext& request, const CallParts& parts) {
  const Decoded<DownloadRecordingRequest> fields =
      Receive<DownloadRecordingRequest>(request.connection);
  ThrowUnlessRead(fields);
  return [parts, key = KeyOfRecord(fields->key)](RequestContext& r) { Download(r, parts, key); };
}

}  // namespace sn::server
