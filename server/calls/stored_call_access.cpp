#include "server/calls/stored_call_access.h"

#include <sys/stat.h>

#include <algorithm>

#include "common/recording/calls_schema.h"
#include "common/text/number_list.h"
#include "server/calls/scanned_recording.h"

namespace sn::server {

bool SeesRows(const CallScope& scope, const std::vector<StoredCallRow>& rows) {
  if (scope.seesNothing) return false;
  return scope.unrestricted || SeesAnyRow(scope, rows);
}

bool SeesFile(const CallScope& scope, const UniqueFd& file) {
  if (scope.seesNothing) return false;
  if (scope.unrestricted) return true;
  struct stat st {};
  if (!file.ok() || ::fstat(file.get(), &st) != 0) return false;
  const std::optional<RecordingTags> tags =
      ReadRecordingTags(file.get(), static_cast<uint64_t>(st.st_size));
  if (!tags) return false;
  const std::vector<std::string> exts = ParseNumberList(tags->extensions);
  return std::any_of(exts.begin(), exts.end(),
                     [&](const std::string& e) { return scope.SeesExtension(e); });
}

std::string CallsDatabasePath(const GeneralSettings& settings) {
  return settings.dbFolder + "/" + kCallsDatabaseName;
}

bool WithCallsDatabase(const TextLog& log, const Requester& requester, const std::string& peer,
                       const char* what, const std::function<bool(Database&)>& work) {
  try {
    Database db = Database::Open(CallsDatabasePath(requester.settings));
    Transaction transaction(db);
    if (!work(db)) return false;
    transaction.Commit();
    return true;
  } catch (const DatabaseError& e) {
    log.Write(std::string(what) + " от " + peer + ": ошибка базы данных: " + e.what());
    return false;
  }
}

}  // namespace sn::server
