#include "common/recording/cti_event_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/folder_entries.h"

namespace sn {
namespace {

enum class ReadResult { kRead, kMissing, kNotAFile, kFailed };

// The first 200 bytes of a regular file of the open folder, opened without following a link
// (a link or a device put there by someone else is never read through).
ReadResult ReadHead(int folderFd, const std::string& name, std::string* bytes) {
  const UniqueFd fd = OpenFileReadOnlyAt(folderFd, name);
  if (!fd.ok()) {
    if (errno == ENOENT) return ReadResult::kMissing;
    return errno == ELOOP ? ReadResult::kNotAFile : ReadResult::kFailed;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return ReadResult::kNotAFile;
  bytes->assign(kCtiEventFileSize, '\0');
  size_t done = 0;
  while (done < bytes->size()) {
    const ssize_t n = ::read(fd.get(), bytes->data() + done, bytes->size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ReadResult::kFailed;
    if (n == 0) break;  // a shorter file counts as padded with zero bytes
    done += static_cast<size_t>(n);
  }
  return ReadResult::kRead;
}

}  // namespace

CtiEventFolder::CtiEventFolder(std::string folder, Clock& clock, Apply apply)
    : folder_(std::move(folder)), clock_(clock), apply_(std::move(apply)) {}

CtiEventFolder::~CtiEventFolder() {
  Stop();
}

void CtiEventFolder::Start(std::unique_ptr<FolderWatcher> watcher) {
  if (thread_.joinable()) return;
  watcher_ = watcher ? std::move(watcher) : WatchFolder(folder_);
  if (!watcher_) return;  // no notice can ever come
  thread_ = std::jthread([this](std::stop_token stop) {
    stop_ = stop;
    watcher_->Run(stop, [this](const FolderEvent& e) { OnEventFile(e); });
  });
}

void CtiEventFolder::Stop() {
  if (watcher_) watcher_->Stop();
  if (thread_.joinable()) {
    thread_.request_stop();
    thread_.join();
  }
}

bool CtiEventFolder::Pause(std::chrono::milliseconds d) {
  if (!stop_.stop_possible()) {
    clock_.SleepFor(d);
    return true;
  }
  return clock_.SleepFor(d, stop_);
}

void CtiEventFolder::OnEventFile(const FolderEvent& event) {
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

void CtiEventFolder::Rescan() {
  struct Found {
    std::string name;
    timespec written;
  };
  std::vector<Found> found;
  if (const UniqueFd dir = OpenFolder(folder_); dir.ok()) {
    for (std::string& name : ListFolderNames(dir.get())) {
      struct stat st {};
      if (!CtiEventKindOfName(name) ||
          ::fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
          !S_ISREG(st.st_mode)) {
        continue;
      }
      found.push_back({std::move(name), st.st_mtim});
    }
  }
  // Events in the order they were written.
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    if (a.written.tv_sec != b.written.tv_sec) return a.written.tv_sec < b.written.tv_sec;
    if (a.written.tv_nsec != b.written.tv_nsec) return a.written.tv_nsec < b.written.tv_nsec;
    return a.name < b.name;
  });
  for (const auto& f : found) ReadEventFile(f.name);
}

void CtiEventFolder::ReadEventFile(const std::string& name) {
  const std::optional<CtiEventKind> kind = CtiEventKindOfName(name);
  // Not an event file, or a name that would lead out of the folder: left alone.
  if (name.empty() || !kind || name.find('/') != std::string::npos) return;
  const UniqueFd dir = OpenFolder(folder_);
  if (!dir.ok()) return;  // the folder is gone: no file of it can be read
  std::string bytes;
  bool read = false;
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    const ReadResult r = ReadHead(dir.get(), name, &bytes);
    if (r == ReadResult::kRead) {
      read = true;
      break;
    }
    // Gone already (read after an earlier notice), or no event file at all: waiting would
    // not change it.
    if (r == ReadResult::kMissing || r == ReadResult::kNotAFile) return;
    if (!Pause(kRetryPause)) return;
  }
  if (!read) return;  // never opened: nothing was read, nothing is applied
  for (int attempt = 0; attempt < kDeleteAttempts; ++attempt) {
    if (::unlinkat(dir.get(), name.c_str(), 0) == 0 || errno == ENOENT) break;
    if (!Pause(kRetryPause)) break;
  }
  apply_({*kind, ParseCtiEventFields(bytes)});
}

}  // namespace sn
