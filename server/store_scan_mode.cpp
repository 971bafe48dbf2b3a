#include "server/store_scan_mode.h"

#include "common/protocol/query_results_push.h"

namespace sn::server {

void SendStoreScanAnswer(ServerState& state, const CallQuery&, const Requester&,
                         AnswerChannel& channel) {
  // The walk over "VoiceData" is not built yet: the console gets a scan that found nothing,
  // and the log says why.
  state.log.Write("Запрос звонков без базы данных: просмотр хранилища ещё не поддерживается");
  FieldWriter w;
  WriteScanEnd(w);
  SendFields(channel, w);
}

}  // namespace sn::server
