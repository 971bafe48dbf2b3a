#include "server/cti/cti_thread.h"

#include <mutex>

#include "common/protocol/message_codec.h"

namespace sn::server {

CtiThread::CtiThread(const ServerCommon& common, CtiLines& lines, PushDelivery& pushes,
                     Clock& clock)
    : common_(common),
      lines_(lines),
      pushes_(pushes),
      book_(CtiReader::kLineMonitor, *this, clock),
      events_(common.paths.ownFolder, clock, [this](const CtiEvent& e) { Apply(e); }) {}

CtiThread::~CtiThread() {
  Stop();
}

void CtiThread::Start(std::unique_ptr<FolderWatcher> watcher) {
  events_.Start(std::move(watcher));
}

void CtiThread::Stop() {
  events_.Stop();
}

void CtiThread::Apply(const CtiEvent& event) {
  book_.Apply(event);
}

void CtiThread::NotifyLineState(const CtiLineCall& call) {
  const bool otherLine = call.line.empty() || call.line[0] != 'E';
  bool push = otherLine;  // a trunk's notification is pushed even when the table is busy
  {
    std::unique_lock lock(lines_.lock, kLockWait);
    if (lock.owns_lock()) {
      push = lines_.table.Notify(call);
    } else {
      common_.log.Write("Таблица линий CTI занята: состояние линии " + call.line + " не записано");
    }
  }
  // Never pushed under the table's lock: the delivery takes the console list's own.
  if (push) pushes_.Push(EncodeMessage(LineCallPushOf(call)));
}

void CtiThread::PartyLeft(const std::string& party) {
  std::unique_lock lock(lines_.lock, kLockWait);
  if (!lock.owns_lock()) {
    common_.log.Write("Таблица линий CTI занята: строка линии " + party + " не удалена");
    return;
  }
  lines_.table.Remove(party);
}

}  // namespace sn::server
