#include "manager/cti_follower.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/system/log_file.h"
#include "common/text/date_time_text.h"
#include "common/text/text_codec.h"

namespace sn::manager {
namespace {

constexpr size_t kLogColumn = 20;

std::string Column(const std::string& utf8) {
  std::string bytes = Utf8ToCp1251(utf8);
  bytes.resize(kLogColumn, ' ');
  return Cp1251ToUtf8(bytes);
}

enum class ReadResult { kRead, kMissing, kFailed };

ReadResult ReadHead(const std::string& path, std::string* bytes) {
  // Only a regular file is an event: a link is not followed, a FIFO never blocks the follower.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? ReadResult::kMissing : ReadResult::kFailed;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return ReadResult::kMissing;
  }
  bytes->assign(kCtiEventFileSize, '\0');
  size_t done = 0;
  while (done < bytes->size()) {
    const ssize_t n = ::read(fd, bytes->data() + done, bytes->size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return ReadResult::kFailed;
    }
    if (n == 0) break;  // a shorter file counts as padded with zero bytes
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  return ReadResult::kRead;
}

}  // namespace

std::string CtiLogLine(const std::string& stamp, const PendingRegistration& r) {
  return Column(stamp) + Column(r.line) + Column(r.extension) + Column(r.number) +
         Column(r.callerId) + Column(std::to_string(r.isLeg)) + "\n";
}

CtiTh::CtiTh(std::string eventFolder, std::string managerDir, CallLists& lists,
             const SettingsCache& settings, Clock& clock)
    : folder_(std::move(eventFolder)),
      logPath_(managerDir + "/" + kLogName),
      lists_(lists),
      settings_(settings),
      clock_(clock),
      book_(CtiReader::kManagerFollower, *this, clock) {}

CtiTh::~CtiTh() {
  Stop();
}

void CtiTh::Start(std::unique_ptr<FolderWatcher> watcher) {
  if (thread_.joinable()) return;
  watcher_ = watcher ? std::move(watcher) : WatchFolder(folder_);
  if (!watcher_) return;  // no notice can ever come
  thread_ = std::jthread([this](std::stop_token stop) {
    stop_ = stop;
    watcher_->Run(stop, [this](const FolderEvent& e) { OnEventFile(e); });
  });
}

void CtiTh::Stop() {
  if (watcher_) watcher_->Stop();
  if (thread_.joinable()) {
    thread_.request_stop();
    thread_.join();
  }
}

bool CtiTh::Pause(std::chrono::milliseconds d) {
  if (!stop_.stop_possible()) {
    clock_.SleepFor(d);
    return true;
  }
  return clock_.SleepFor(d, stop_);
}

void CtiTh::OnEventFile(const FolderEvent& event) {
  switch (event.kind) {
    case FolderEventKind::kModified:   // the connector closed it after writing
    case FolderEventKind::kRenamedTo:  // or moved it in whole
      if (!event.isFolder) ReadEventFile(event.name);
      return;
    case FolderEventKind::kOverflow:
      Rescan();
      return;
    default:
      return;  // a file just created is not written yet; removals concern nobody
  }
}

void CtiTh::Rescan() {
  struct Found {
    std::string name;
    timespec written;
  };
  std::vector<Found> found;
  if (DIR* d = ::opendir(folder_.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      struct stat st {};
      if (!CtiEventKindOfName(name) || ::stat((folder_ + "/" + name).c_str(), &st) != 0 ||
          !S_ISREG(st.st_mode)) {
        continue;
      }
      found.push_back({name, st.st_mtim});
    }
    ::closedir(d);
  }
  // Events in the order they were written.
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    if (a.written.tv_sec != b.written.tv_sec) return a.written.tv_sec < b.written.tv_sec;
    if (a.written.tv_nsec != b.written.tv_nsec) return a.written.tv_nsec < b.written.tv_nsec;
    return a.name < b.name;
  });
  for (const auto& f : found) ReadEventFile(f.name);
}

void CtiTh::ReadEventFile(const std::string& name) {
  const std::optional<CtiEventKind> kind = CtiEventKindOfName(name);
  if (name.empty() || !kind) return;  // not an event file: left alone
  const std::string path = folder_ + "/" + name;
  std::string bytes;
  bool read = false;
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    const ReadResult r = ReadHead(path, &bytes);
    if (r == ReadResult::kRead) {
      read = true;
      break;
    }
    // Gone already (read after an earlier notice): waiting would not bring it back.
    if (r == ReadResult::kMissing) return;
    if (!Pause(kRetryPause)) return;
  }
  if (!read) return;  // never opened: nothing was read, nothing is applied
  for (int attempt = 0; attempt < kDeleteAttempts; ++attempt) {
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) break;
    if (!Pause(kRetryPause)) break;
  }
  Apply({*kind, ParseCtiEventFields(bytes)});
}

void CtiTh::Apply(const CtiEvent& event) {
  ExpirePending();
  book_.Apply(event);
}

void CtiTh::ExpirePending() {
  const auto limit = clock_.Monotonic() - CtiLegBook::kExpiry;
  std::erase_if(pending_, [&](const PendingRegistration& p) { return p.startTick < limit; });
}

void CtiTh::RegisterCall(const CtiLineCall& call) {
  if (!call.line.empty() && call.line[0] == 'E') {
    std::string ownNumber;
    if (call.line.size() > 3) {
      if (auto n = ReadInteger(std::string_view(call.line).substr(3))) {
        ownNumber = std::to_string(*n);
      }
    }
    const bool already = std::any_of(pending_.begin(), pending_.end(), [&](const auto& p) {
      return p.line == call.line || (!ownNumber.empty() && p.extension == ownNumber);
    });
    if (already) return;
  }
  PendingRegistration r;
  r.line = call.line;
  r.extension = call.extension;
  if (call.numericExtension) {
    if (auto n = ReadInteger(call.extension); n && *n != 0) r.extension = std::to_string(*n);
  }
  if (call.incoming) {
    r.number = "incoming";
    r.callerId = call.number;
  } else {
    r.number = call.number;
  }
  r.isLeg = call.isLeg;
  r.startTick = clock_.Monotonic();
  pending_.push_back(std::move(r));
}

void CtiTh::DropRegistration(const std::string& line) {
  auto it = std::find_if(pending_.begin(), pending_.end(),
                         [&](const PendingRegistration& p) { return p.line == line; });
  if (it != pending_.end()) pending_.erase(it);
}

void CtiTh::CompleteCall(const std::string& line) {
  auto it = std::find_if(pending_.begin(), pending_.end(),
                         [&](const PendingRegistration& p) { return p.line == line; });
  if (it == pending_.end()) return;
  const PendingRegistration r = *it;
  pending_.erase(it);
  if (clock_.Monotonic() - r.startTick <= kShortestLeg) return;

  CallEntry entry;
  entry.trunk = CtiTrunkName(r.line);
  entry.extension = r.extension;
  entry.number = r.number;
  entry.callerId = r.callerId;
  entry.isLeg = r.isLeg;
  entry.stamp = clock_.Now();
  const Clock::WallTime stamp = entry.stamp;
  {
    CallLists::Guard guard(lists_);
    // Lists kept busy past the bound: the leg is lost rather than entered unguarded.
    if (!guard.locked()) return;
    guard.entries().push_back(std::move(entry));
  }
  const std::optional<ManagerSettings> settings = settings_.Snapshot();
  if (settings && settings->logging) {
    AppendLogLine(logPath_, CtiLogLine(LogStamp(stamp), r), 1, clock_);
  }
}

}  // namespace sn::manager
