/*
 * Adds the current calls to the login's lines from the shared CTI table.
 */
#include "server/requests/login_line_calls.h"

#include <mutex>

#include "server/cti/cti_thread.h"

namespace sn::server {

void AddLineCalls(CtiLines& cti, const TextLog& log, std::vector<LineStatusRecord>& lines) {
  // Cleared before the lock is tried, so a timeout leaves no earlier call in a record.
  for (LineStatusRecord& line : lines) line.call.reset();
  std::unique_lock lock(cti.lock, CtiThread::kLockWait);
  if (!lock.owns_lock()) {
    log.Write("Таблица линий CTI занята: линии переданы без звонков");
    return;
  }
  for (LineStatusRecord& line : lines) line.call = cti.table.CallOfLine(line.lineName);
}

}  // namespace sn::server
