#include "server/calls/store_scan_mode.h"

#include <string_view>

#include "common/protocol/query_results_push.h"
#include "common/recording/store_path.h"
#include "common/system/named_locks.h"
#include "common/text/number_list.h"
#include "server/calls/store_scan.h"

namespace sn::server {
namespace {

// The digits of "yyyymmdd" or "hh:mm:ss" as one number, the separators passed over.
int32_t DigitsJoinedValue(std::string_view text) {
  int32_t v = 0;
  for (char c : text)
    if (c >= '0' && c <= '9') v = v * 10 + (c - '0');
  return v;
}

StoreScanQuery ScanQueryOf(const CallQuery& query, const CallScope& scope) {
  StoreScanQuery q;
  q.dateFrom = DigitsJoinedValue(query.period.dateFrom);
  q.dateTo = DigitsJoinedValue(query.period.dateTo);
  q.timeFrom = DigitsJoinedValue(query.period.timeFrom);
  q.timeTo = DigitsJoinedValue(query.period.timeTo);
  // The scan takes the line list for anything but "0", the extension list only for "1".
  q.byLines = query.request.byLines != "0";
  // Stored file names spell a line with the store's replacement of separators.
  if (q.byLines)
    for (const std::string& line : ParseNumberList(query.request.lines))
      q.lines.insert(StoreLineName(line));
  q.byExt = query.request.byExt == "1";
  q.exts = query.exts;
  q.unrestricted = scope.unrestricted;
  q.allowed = scope.allowed;
  return q;
}

}  // namespace

void SendStoreScanAnswer(const ServerCommon& common, const CallQuery& query,
                         const Requester& requester, AnswerChannel& channel) {
  if (requester.scope.seesNothing) {
    FieldWriter w;
    WriteScanEnd(w);
    SendFields(channel, w);
    return;
  }
  StoreMutexLock lock(MachineLocksFolder(common.paths.managerDir));
  const StoreScanOutcome outcome = SendStoreScan(
      requester.settings.recFolder, ScanQueryOf(query, requester.scope), lock, channel);
  if (outcome.lockFailed)
    common.log.Write(
        "Запрос звонков без базы данных: хранилище не заблокировать (mutexconv), "
        "ответ неполный");
}

}  // namespace sn::server
