/*
 * Turns changes in one folder into console pushes and a current list of recordings in progress.
 * One thread waits for folder events, publishes each to the live sessions' changes and then
 * classifies it; a second takes notice names from a queue, reads them and pushes their text. The
 * queue and its set of names are guarded by noticeMu_, the recordings and users by dataLock, and
 * no code here holds both at once. Reading and pushing a notice happen outside noticeMu_, so
 * queuing a name stays quick.
 */
#include "server/watchers/thread_scan.h"

#include <dirent.h>

#include "common/protocol/message_codec.h"
#include "common/recording/play_notice.h"
#include "common/recording/spool_name.h"
#include "common/system/named_locks.h"
#include "common/system/named_timed_lock.h"
#include "server/calls/call_visibility.h"

namespace sn::server {
namespace {

std::vector<std::string> ListNames(const std::string& folder) {
  std::vector<std::string> names;
  // A folder that cannot be opened gives an empty list, the same as an empty folder.
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

std::optional<ActiveRecordings::Entry> EntryOf(const SpoolEvent& e) {
  const std::optional<uint8_t> channel = ChannelNumber(e.channel);
  if (!channel) return std::nullopt;  // pushed as written, not listed
  return ActiveRecordings::Entry{e.serial, *channel};
}

}  // namespace

// reader_ is built from parts_ (through tempDataDir), *noticeLock_ and clock_, so those members
// must stay declared before it.
ThreadScan::ThreadScan(const Parts& parts, std::unique_ptr<FolderWatcher> watcher,
                       std::unique_ptr<TimedLock> noticeLock, Clock& clock, Options options)
    : parts_(parts),
      watcher_(std::move(watcher)),
      noticeLock_(std::move(noticeLock)),
      clock_(clock),
      options_(options),
      reader_(tempDataDir(), *noticeLock_, clock_) {
  // No thread runs yet. Names queued here need no wake-up: the notice thread tests the queue
  // before it waits.
  Relist();
  noticeThread_ = std::jthread([this](std::stop_token stop) { ReadNotices(stop); });
  watchThread_ = std::jthread([this](std::stop_token stop) { Watch(stop); });
}

// The order matters. Wait takes no stop token, so the watcher is stopped first; assigning an empty
// jthread then requests a stop and joins. With the watch thread gone nothing can queue another
// notice, and the notice thread is ended last.
ThreadScan::~ThreadScan() {
  watcher_->Stop();
  watchThread_ = {};
  noticeThread_.request_stop();
  noticeCv_.notify_all();
  noticeThread_ = {};
}

void ThreadScan::Watch(std::stop_token stop) {
  std::vector<FolderEvent> events;
  while (!stop.stop_requested()) {
    const FolderWatcher::WaitResult r = watcher_->Wait(events);
    if (r == FolderWatcher::WaitResult::kStopped) return;
    if (r == FolderWatcher::WaitResult::kFailed) {
      parts_.common.log.Write("Папка " + tempDataDir() + " больше не отслеживается");
      return;
    }
    for (const FolderEvent& e : events) {
      // Published before handling and outside the try, so the followers get an event even when it
      // is ignored here or its handling throws.
      parts_.spoolChanges.Publish(e);
      // An exception leaving a thread's function would end the process; caught per event, it costs
      // only that event and the rest of the batch is still handled.
      try {
        Handle(e);
      } catch (const std::exception& error) {
        parts_.common.log.Write("Событие папки " + tempDataDir() +
                                " не обработано: " + error.what());
      }
    }
  }
}

void ThreadScan::Handle(const FolderEvent& event) {
  // The lost events cannot be replayed: the listing puts the recordings right, but no start or
  // finish is pushed for what was missed.
  if (event.kind == FolderEventKind::kOverflow) {
    Relist();
    return;
  }
  const SpoolEvent e = ClassifySpoolEvent(event);
  switch (e.kind) {
    case SpoolEvent::Kind::kStarted:
    case SpoolEvent::Kind::kFinished: {
      const bool started = e.kind == SpoolEvent::Kind::kStarted;
      RecordingEventPush fields{e.serial, e.channel};
      parts_.pushes.Push(started ? EncodeMessage(RecordingStartedPush{fields})
                                 : EncodeMessage(RecordingFinishedPush{fields}));
      if (const auto entry = EntryOf(e)) {
        std::lock_guard lock(parts_.data.dataLock);
        if (started)
          parts_.data.activeRecordings.Add(*entry);
        else
          parts_.data.activeRecordings.Remove(*entry);
      }
      // From now on a write no longer adds an entry. This holds even when the event's channel was
      // no number and nothing was listed.
      firstScan_ = false;
      return;
    }
    case SpoolEvent::Kind::kGrowing:
      // Only the service's own recordings grow: a "0" file written to is the manager
      // appending its trailer to a finished call.
      if (firstScan_ && e.state == kStateRecording)
        if (const auto entry = EntryOf(e)) {
          std::lock_guard lock(parts_.data.dataLock);
          parts_.data.activeRecordings.Add(*entry);
        }
      return;
    case SpoolEvent::Kind::kNotice:
      QueueNotice(event.name);
      return;
    case SpoolEvent::Kind::kIgnored:
      return;
  }
}

// The folder is read without dataLock, and the finished list is swapped in under it, so other
// threads see either the old list or the new one, never a half-built one.
void ThreadScan::Relist() {
  std::vector<ActiveRecordings::Entry> recording;
  for (const std::string& name : ListNames(tempDataDir())) {
    if (IsPlayNoticeName(name)) {
      QueueNotice(name);
      continue;
    }
    const std::optional<SpoolEvent> e = RecordingOfName(name);
    if (e && e->state == kStateRecording)
      if (const auto entry = EntryOf(*e)) recording.push_back(*entry);
  }
  std::lock_guard lock(parts_.data.dataLock);
  parts_.data.activeRecordings.Replace(std::move(recording));
}

// queued_ holds the same names as notices_. If "play5" is written twice and then found by a
// listing while it still waits, the second and third calls return early and it is read once.
void ThreadScan::QueueNotice(const std::string& name) {
  std::lock_guard lock(noticeMu_);
  if (!queued_.insert(name).second) return;
  notices_.push_back(name);
  noticeCv_.notify_one();
}

void ThreadScan::ReadNotices(std::stop_token stop) {
  bool busyLogged = false;
  for (;;) {
    std::string name;
    {
      std::unique_lock lock(noticeMu_);
      // On a stop the wait returns whether the queue holds anything, so notices still queued are
      // read before the thread ends; only an empty queue, or a stop during the busy pause, ends
      // it.
      if (!noticeCv_.wait(lock, stop, [&] { return !notices_.empty(); })) return;
      name = notices_.front();
      notices_.pop_front();
      // Forgotten before the file is read, so that a write arriving during the read queues the
      // name again instead of being lost.
      queued_.erase(name);
    }
    const PlayNoticeReader::Result r = reader_.Take(name);
    switch (r.outcome) {
      case PlayNoticeReader::Outcome::kRead:
        busyLogged = false;
        PushNotice(r.notice);
        break;
      case PlayNoticeReader::Outcome::kLockBusy:
        // One log line for a whole run of busy attempts; only a notice that was read arms it
        // again.
        if (!busyLogged)
          parts_.common.log.Write(std::string("Мьютекс ") + kNoticeLockName + " занят: извещение " +
                                  name + " будет прочитано позже");
        busyLogged = true;
        {
          // First again when its turn comes back: the notices keep their order.
          std::lock_guard lock(noticeMu_);
          // If the watch thread queued the same name during the attempt, that entry stands and no
          // second one is added.
          if (queued_.insert(name).second) notices_.push_front(name);
        }
        if (!clock_.SleepFor(options_.busyRetry, stop)) return;
        break;
      case PlayNoticeReader::Outcome::kNotOpened:
        // Not queued again: the name comes back only with a new event or a new listing.
        parts_.common.log.Write("Не удалось открыть извещение " + tempDataDir() + "/" + name);
        break;
      case PlayNoticeReader::Outcome::kGone:
        break;
    }
  }
}

void ThreadScan::PushNotice(const std::string& notice) {
  std::vector<CallScope> users;
  {
    std::lock_guard lock(parts_.data.dataLock);
    users = CallScopesOf(parts_.data.settings.users);
  }
  const std::string extensions = NoticeExtensions(notice);
  // The filter owns copies of the scopes and extensions, so it can run without dataLock and after
  // this method has returned.
  parts_.pushes.Push(EncodeMessage(NoticeToPush(notice)),
                     [users = std::move(users), extensions](const std::string& userName) {
                       return MaySeeCall(users, userName, extensions);
                     });
}

// The worker keeps references into `state`, which must outlive it. The folder must be the same
// path as tempDataDir(), because event names are looked up there.
std::unique_ptr<ServerWorker> StartThreadScan(ServerState& state) {
  const std::string folder = state.paths.managerDir + "/TempData";
  std::string error;
  std::unique_ptr<FolderWatcher> watcher = WatchFolder(folder, &error);
  if (!watcher) {
    state.log.Write("Папка " + folder + " не отслеживается: " + error);
    return nullptr;
  }
  return std::make_unique<ThreadScan>(
      ThreadScan::Parts{state, state.data, state.consoles.pushes, state.live.spoolChanges},
      std::move(watcher),
      std::make_unique<NamedTimedLock>(MachineLocksFolder(state.paths.managerDir), kNoticeLockName),
      SystemClock(), ThreadScan::Options{});
}

}  // namespace sn::server
