#include "manager/spool_watcher.h"

#include <dirent.h>
#include <sys/stat.h>

#include "common/recording/spool_name.h"
#include "manager/filing_journal.h"
#include "manager/finished_recording.h"

namespace sn::manager {
namespace {

// The file now under `path`, when it is a regular file. A rename changes the change time, so
// a recording renamed in under a name whose inode number was reused still differs.
// A symbolic link is no recording, whatever it points at.
std::optional<FileIdentity> FileAt(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino, st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
}

std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

// The recording a spool entry stands for: a finished recording itself, or the filing journal
// of one (whose recording may already be gone, stored in parts); nullopt for anything else.
std::optional<std::string> KeyOf(const std::string& name) {
  if (!name.empty() && name[0] == kStateFinished) return name;
  return SpoolNameOfJournal(name);
}

std::string KindOf(mode_t mode) {
  if (S_ISLNK(mode)) return "ссылка";
  if (S_ISFIFO(mode)) return "канал";
  if (S_ISDIR(mode)) return "папка";
  if (S_ISSOCK(mode)) return "сокет";
  return "устройство";
}

}  // namespace

std::optional<FileIdentity> SpoolWatcher::Present(const std::string& key) const {
  // A journal stands for its recording until the last of its rows is in.
  if (auto journal = FileAt(tempDataDir() + "/" + JournalName(key))) return journal;
  return FileAt(tempDataDir() + "/" + key);
}

JobHandler HandlerOf(RecordingProcessor& processor) {
  return [&processor](const RecordingJob& job) { return processor.Process(job); };
}

SpoolWatcher::SpoolWatcher(std::string managerDir, JobHandler handler, const TextLog& log,
                           Clock& clock, SpoolWatcherOptions options)
    : managerDir_(std::move(managerDir)),
      handler_(std::move(handler)),
      log_(log),
      clock_(clock),
      options_(options),
      room_(managerDir_ + "/TempData"),
      tables_(managerDir_) {
  if (options_.workers < 1) options_.workers = 1;
}

SpoolWatcher::~SpoolWatcher() {
  Stop();
}

void SpoolWatcher::Start(std::unique_ptr<FolderWatcher> watcher) {
  if (started_) return;
  started_ = true;
  watcher_ = std::move(watcher);
  for (int i = 0; i < options_.workers; ++i)
    workers_.emplace_back([this](std::stop_token stop) { WorkerLoop(stop); });
  lookupTimer_ = std::jthread([this](std::stop_token stop) { LookupTimerLoop(stop); });
  roomWatch_ = std::jthread([this](std::stop_token stop) { RoomLoop(stop); });
  // What was finished before the watch began, and what the last run left; the watch is
  // already on, so a rename during the scan is not lost either.
  Rescan();
  watch_ = std::jthread([this](std::stop_token stop) { WatchLoop(stop); });
  timer_ = std::jthread([this](std::stop_token stop) { TimerLoop(stop); });
}

void SpoolWatcher::Stop() {
  if (!started_) return;
  started_ = false;
  watch_.request_stop();
  timer_.request_stop();
  lookupTimer_.request_stop();  // waiting look-ups end now: their recordings stay in the spool
  roomWatch_.request_stop();
  if (watch_.joinable()) watch_.join();
  if (roomWatch_.joinable()) roomWatch_.join();
  if (timer_.joinable()) timer_.join();
  if (lookupTimer_.joinable()) lookupTimer_.join();
  for (auto& worker : workers_) worker.request_stop();
  cv_.notify_all();
  workers_.clear();  // joins: jobs under way end first
  // What was queued or waiting stays in the spool; a later start takes it up by its scan.
  std::lock_guard lock(mu_);
  for (const auto& w : waiting_) inFlight_.erase(w.job.spoolName);
  for (const auto& job : queue_) inFlight_.erase(job.spoolName);
  waiting_.clear();
  queue_.clear();
}

void SpoolWatcher::WatchLoop(std::stop_token stop) {
  if (!watcher_) return;
  const auto result = watcher_->Run(stop, [this](const FolderEvent& e) { OnEvent(e); });
  if (result == FolderWatcher::WaitResult::kFailed)
    log_.Write("Наблюдение за папкой TempData прекращено; записи берутся при обходе папки");
}

void SpoolWatcher::TimerLoop(std::stop_token stop) {
  while (clock_.SleepFor(options_.rescanEvery, stop)) Rescan();
}

void SpoolWatcher::LookupTimerLoop(std::stop_token stop) {
  std::unique_lock lock(mu_);
  while (waitingCv_.wait(lock, stop, [this] { return !waiting_.empty(); }) &&
         !stop.stop_requested()) {
    const auto now = clock_.Monotonic();
    const auto due = waiting_.front().due;
    if (due > now) {
      lock.unlock();
      const auto pause = std::chrono::ceil<Clock::Duration>(due - now);
      if (!clock_.SleepFor(pause, stop)) return;
      lock.lock();
      continue;
    }
    while (!waiting_.empty() && waiting_.front().due <= now) {
      queue_.push_back(std::move(waiting_.front().job));
      waiting_.pop_front();
    }
    cv_.notify_all();
  }
}

bool SpoolWatcher::WaitingForRoom() const {
  for (const auto& [name, retry] : retries_)
    if (retry.forRoom) return true;
  return false;
}

void SpoolWatcher::RoomLoop(std::stop_token stop) {
  // Recordings that could not be filed for want of space would otherwise wait out their whole
  // retry pause once space is back.
  for (;;) {
    {
      std::unique_lock lock(mu_);
      if (!roomCv_.wait(lock, stop, [this] { return WaitingForRoom(); })) return;
    }
    if (!clock_.SleepFor(options_.roomPollEvery, stop)) return;
    if (room_.Full()) continue;
    {
      std::lock_guard lock(mu_);
      const auto now = clock_.Monotonic();
      for (auto& [name, retry] : retries_)
        if (retry.forRoom) {
          retry.forRoom = false;
          retry.notBefore = now;
        }
    }
    log_.Write("На диске TempData снова есть место: ожидающие записи берутся снова");
    Rescan();
  }
}

void SpoolWatcher::OnEvent(const FolderEvent& event) {
  if (event.kind == FolderEventKind::kOverflow) {
    Rescan();  // the renames of the lost notices are found by the scan
    return;
  }
  // A folder renamed in is offered too, so that it is told at once.
  if (event.kind == FolderEventKind::kRenamedTo) Offer(event.name);
}

void SpoolWatcher::Rescan() {
  const auto names = NamesIn(tempDataDir());
  {
    // Forget what has left the spool, so that the marks stay as few as the files.
    std::lock_guard offerLock(offerMu_);
    std::lock_guard lock(mu_);
    std::set<std::string> present;
    for (const auto& name : names)
      if (auto key = KeyOf(name)) present.insert(*key);
    std::erase_if(leftBehind_, [&](const auto& item) { return !present.count(item.first); });
    std::erase_if(retries_, [&](const auto& item) { return !present.count(item.first); });
    std::erase_if(reported_, [&](const std::string& name) { return !present.count(name); });
  }
  for (const auto& name : names) Offer(name);
}

void SpoolWatcher::ReportOnce(const std::string& name, const std::string& message) {
  {
    std::lock_guard lock(mu_);
    if (!reported_.insert(name).second) return;
  }
  log_.Write(message);
}

void SpoolWatcher::Offer(const std::string& entry) {
  // Only handed-over recordings and filing journals: not the growing "3" files, the manager's
  // "1" parts (their journal stands for them) or its "play" notices.
  const auto key = KeyOf(entry);
  if (!key) return;
  const std::string& name = *key;
  std::lock_guard offerLock(offerMu_);
  {
    std::lock_guard lock(mu_);
    if (inFlight_.count(name)) return;
  }
  // A late notice of a name already filed away: nothing to take. A link, a FIFO or a folder
  // under a recording's name is no recording: left alone, and told once.
  const auto file = Present(name);
  if (!file) {
    struct stat st {};
    if (::lstat((tempDataDir() + "/" + entry).c_str(), &st) == 0 && !S_ISREG(st.st_mode))
      ReportOnce(name, "Под именем записи в TempData не файл (" + KindOf(st.st_mode) +
                           "), оставлен как есть: " + entry);
    return;
  }
  {
    // Only offers touch these marks and only this name's worker could, and it is done.
    std::lock_guard lock(mu_);
    const auto left = leftBehind_.find(name);
    if (left != leftBehind_.end()) {
      if (left->second == *file) return;
      leftBehind_.erase(left);  // a new recording under that name
      retries_.erase(name);
    }
    const auto retry = retries_.find(name);
    if (retry != retries_.end() && clock_.Monotonic() < retry->second.notBefore) return;
  }
  RecordingJob job;
  std::string error;
  // A recording being filed goes on with the line it was begun with.
  const auto journal = ReadJournal(tempDataDir(), name);
  const JobLookup lookup =
      journal ? JobLookup::kFound : LookUpJob(managerDir_, name, job, &error, &tables_);
  if (journal) {
    job.spoolName = name;
    job.lineName = journal->lineName;
    job.vbFamily = journal->vbFamily;
  }
  switch (lookup) {
    case JobLookup::kFound:
      break;
    case JobLookup::kBadName:
      ReportOnce(name, "Имя записи не разобрано (" + error + "), запись оставлена: " + name);
      return;
    case JobLookup::kUnknownSerial:
      ReportOnce(name,
                 "Регистратор записи не найден в таблице устройств, запись оставлена: " + name);
      return;
    case JobLookup::kNoTable:
      ReportOnce(name, "Таблица устройств не читается, запись ждёт: " + name);
      return;
  }
  {
    std::lock_guard lock(mu_);
    const auto retry = retries_.find(name);
    if (retry != retries_.end()) job.attempt = retry->second.attempt;
    job.acceptedAt = clock_.Now();
    reported_.erase(name);
    inFlight_.insert(name);
    queue_.push_back(std::move(job));
  }
  cv_.notify_one();
}

void SpoolWatcher::WorkerLoop(std::stop_token stop) {
  for (;;) {
    RecordingJob job;
    {
      std::unique_lock lock(mu_);
      // A stop leaves the queued recordings in the spool for the next start.
      if (!cv_.wait(lock, stop, [this] { return !queue_.empty(); }) || stop.stop_requested())
        return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    ProcessResult result = ProcessResult::kFailed;
    try {
      result = handler_(job);
    } catch (...) {
      log_.Write("Ошибка обработки записи: " + job.spoolName);
    }
    if (result == ProcessResult::kLookUpLater) {
      // Still in hand, but off this worker until the next try is due.
      {
        std::lock_guard lock(mu_);
        waiting_.push_back({std::move(job), clock_.Monotonic() + options_.lookupPause});
      }
      waitingCv_.notify_one();
      continue;
    }
    const bool giveUp = result == ProcessResult::kDone ||
                        (result == ProcessResult::kFailed && job.attempt >= kMaxProcessAttempts);
    // Done, or given up, yet still there: not taken again while that same file stays.
    const auto file = giveUp ? Present(job.spoolName) : std::nullopt;
    if (file && result == ProcessResult::kFailed)
      log_.Write("Запись не обработана после " + std::to_string(job.attempt) +
                 " попыток и оставлена в TempData: " + job.spoolName);
    const bool noRoom = !giveUp && room_.Full();
    std::lock_guard lock(mu_);
    inFlight_.erase(job.spoolName);
    if (giveUp) {
      retries_.erase(job.spoolName);
      if (file) leftBehind_[job.spoolName] = *file;
    } else {
      Retry& retry = retries_[job.spoolName];
      retry.attempt = job.attempt + (result == ProcessResult::kFailed ? 1 : 0);
      retry.notBefore = clock_.Monotonic() + options_.retryPause;
      retry.forRoom = noRoom;
      if (noRoom) roomCv_.notify_all();
    }
  }
}

bool SpoolWatcher::Idle() const {
  std::lock_guard lock(mu_);
  return queue_.empty() && inFlight_.empty();
}

}  // namespace sn::manager
