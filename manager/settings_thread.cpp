#include "manager/settings_thread.h"

namespace sn::manager {

bool IsSettingsChange(const FolderEvent& event) {
  if (event.kind == FolderEventKind::kOverflow) return true;
  if (event.isFolder || event.name != "data") return false;
  return event.kind == FolderEventKind::kModified || event.kind == FolderEventKind::kRenamedTo;
}

SettingsThread::SettingsThread(std::string managerDir, SettingsCache& cache, WorkerControl& workers,
                               const TextLog& log, SettingsReader reader)
    : managerDir_(std::move(managerDir)),
      cache_(cache),
      workers_(workers),
      log_(log),
      reader_(std::move(reader)) {}

SettingsThread::~SettingsThread() {
  Stop();
}

void SettingsThread::Start(std::unique_ptr<FolderWatcher> watcher) {
  watcher_ = std::move(watcher);
  ReadSettings();
  ++readsDone_;
  if (!watcher_) return;
  watch_ = std::jthread([this](std::stop_token stop) {
    const auto result = watcher_->Run(stop, [this](const FolderEvent& e) { OnEvent(e); });
    if (result == FolderWatcher::WaitResult::kFailed)
      log_.Write("Наблюдение за папкой SNManager прекращено; настройки больше не перечитываются");
  });
}

void SettingsThread::Stop() {
  watch_.request_stop();
  if (watch_.joinable()) watch_.join();
}

void SettingsThread::OnEvent(const FolderEvent& event) {
  if (!IsSettingsChange(event)) return;
  ReadSettings();
  ++readsDone_;
}

bool SettingsThread::ReadSettings() {
  SettingsRead read;
  try {
    read = reader_(settingsPath());
  } catch (const std::exception& e) {
    read.status = SettingsRead::Status::kDamaged;
    read.error = e.what();
  }
  switch (read.status) {
    case SettingsRead::Status::kOk:
      break;
    case SettingsRead::Status::kMissing:
      log_.Write("Файл настроек data не открывается (" + read.error + "); настройки не изменены");
      return false;
    case SettingsRead::Status::kDamaged:
      log_.Write("Файл настроек data не прочитан целиком (" + read.error +
                 "); настройки не изменены");
      return false;
  }
  // The cache's lock is not held while workers are stopped: the CTI follower and retention
  // take it, and a stop waits for them.
  if (!cache_.Replace(read.settings)) {
    log_.Write("Настройки не обновлены: кэш настроек занят дольше 5000 мс");
    return false;
  }
  workers_.Adjust(read.settings);
  return true;
}

}  // namespace sn::manager
