#include "manager/worker_control.h"

namespace sn::manager {

bool RetentionWanted(int32_t keepDays, int32_t sizeLimit) {
  return sizeLimit != 100 || keepDays != 0;
}

WorkerControl::WorkerControl(WorkerFactory& factory, CallLists& callLists, const TextLog& log)
    : factory_(factory), callLists_(callLists), log_(log) {}

WorkerControl::~WorkerControl() {
  StopAll();
}

void WorkerControl::StopWorker(std::unique_ptr<Worker>& worker) {
  if (!worker) return;
  worker->Stop();
  worker.reset();  // waits for its thread
}

void WorkerControl::EmptyCallLists() {
  // A follower starts on empty lists; when they cannot be had in time the old entries stay
  // (they age out of the processor's 10-second window) and the follower starts all the same.
  if (!callLists_.Clear()) log_.Write("Не удалось очистить списки звонков: mutexgetnum занят");
}

void WorkerControl::Adjust(const ManagerSettings& settings) {
  const bool wantCallAccounting = settings.numberMode == 1;
  if (callAccounting_ && (!wantCallAccounting || settings.tariffFolder != tariffFolder_))
    StopWorker(callAccounting_);
  if (wantCallAccounting && !callAccounting_) {
    EmptyCallLists();
    callAccounting_ = factory_.StartCallAccounting(settings.tariffFolder);
    tariffFolder_ = settings.tariffFolder;
    if (!callAccounting_) log_.Write("Поток учёта звонков не запущен");
  }

  const bool wantCti = settings.numberMode == 3;
  if (cti_ && !wantCti) StopWorker(cti_);
  if (wantCti && !cti_) {
    EmptyCallLists();
    cti_ = factory_.StartCti();
    if (!cti_) log_.Write("Поток CTI не запущен");
  }

  const RetentionValues values{settings.keepDays, settings.sizeLimit, settings.recFolder};
  const bool wantRetention = RetentionWanted(values.keepDays, values.sizeLimit);
  if (retention_ && (!wantRetention || values != retentionValues_)) StopWorker(retention_);
  if (wantRetention && !retention_) {
    retention_ = factory_.StartRetention(values);
    retentionValues_ = values;
    if (!retention_) log_.Write("Поток удаления старых записей не запущен");
  }
}

void WorkerControl::StopAll() {
  StopWorker(callAccounting_);
  StopWorker(cti_);
  StopWorker(retention_);
}

}  // namespace sn::manager
