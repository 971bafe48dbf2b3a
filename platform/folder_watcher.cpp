#include "platform/folder_watcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sn {
namespace {

// Modifications are taken at IN_CLOSE_WRITE: the service appends to its recordings all the
// time, and a notice per write would flood the queue until renames were lost to overflow.
constexpr uint32_t kWatchMask =
    IN_CREATE | IN_DELETE | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;

class InotifyFolderWatcher : public FolderWatcher {
 public:
  InotifyFolderWatcher(int inotifyFd, int stopFd) : inotifyFd_(inotifyFd), stopFd_(stopFd) {}
  ~InotifyFolderWatcher() override {
    close(inotifyFd_);
    close(stopFd_);
  }

  WaitResult Wait(std::vector<FolderEvent>& events) override {
    events.clear();
    for (;;) {
      if (ended_) return WaitResult::kFailed;
      pollfd fds[2] = {{stopFd_, POLLIN, 0}, {inotifyFd_, POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return WaitResult::kFailed;
      }
      // The stop stays signalled (never read back), so every later Wait stops too.
      if (fds[0].revents != 0) return WaitResult::kStopped;
      if (fds[1].revents == 0) continue;
      const ssize_t n = read(inotifyFd_, buffer_, sizeof buffer_);
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        return WaitResult::kFailed;
      }
      bool watchEnded = false;
      events = ParseInotifyEvents(buffer_, static_cast<size_t>(n), &watchEnded);
      if (watchEnded) ended_ = true;
      if (!events.empty()) return WaitResult::kEvents;
    }
  }

  void Stop() override {
    const uint64_t one = 1;
    // Only fails when the counter is saturated, which is still a pending stop.
    [[maybe_unused]] ssize_t n = write(stopFd_, &one, sizeof one);
  }

 private:
  int inotifyFd_;
  int stopFd_;
  bool ended_ = false;
  alignas(inotify_event) char buffer_[kBufferSize];
};

std::string ErrnoText(const char* what, const std::string& folder) {
  return std::string(what) + " " + folder + ": " + std::strerror(errno);
}

}  // namespace

FolderWatcher::WaitResult FolderWatcher::Run(
    std::stop_token stop, const std::function<void(const FolderEvent&)>& onEvent) {
  std::stop_callback onStop(stop, [this] { Stop(); });
  std::vector<FolderEvent> events;
  for (;;) {
    const WaitResult r = Wait(events);
    if (r != WaitResult::kEvents) return r;
    for (const auto& e : events) onEvent(e);
  }
}

std::unique_ptr<FolderWatcher> WatchFolder(const std::string& folder, std::string* error) {
  const int inotifyFd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (inotifyFd < 0) {
    if (error) *error = ErrnoText("inotify_init1", folder);
    return nullptr;
  }
  if (inotify_add_watch(inotifyFd, folder.c_str(), kWatchMask) < 0) {
    if (error) *error = ErrnoText("inotify_add_watch", folder);
    close(inotifyFd);
    return nullptr;
  }
  const int stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (stopFd < 0) {
    if (error) *error = ErrnoText("eventfd", folder);
    close(inotifyFd);
    return nullptr;
  }
  return std::make_unique<InotifyFolderWatcher>(inotifyFd, stopFd);
}

std::vector<FolderEvent> ParseInotifyEvents(const void* data, size_t size, bool* watchEnded) {
  std::vector<FolderEvent> events;
  const char* p = static_cast<const char*>(data);
  size_t offset = 0;
  while (size - offset >= sizeof(inotify_event)) {
    inotify_event header;
    std::memcpy(&header, p + offset, sizeof header);
    const size_t nameRoom = header.len;
    if (nameRoom > size - offset - sizeof header) break;  // a truncated record ends the buffer
    const char* name = p + offset + sizeof header;
    offset += sizeof header + nameRoom;

    if (header.mask & IN_Q_OVERFLOW) {
      events.push_back({FolderEventKind::kOverflow, std::string(), 0, false});
      continue;
    }
    if (header.mask & IN_IGNORED) {
      if (watchEnded) *watchEnded = true;
      continue;
    }
    FolderEventKind kind;
    if (header.mask & IN_CREATE) {
      kind = FolderEventKind::kAdded;
    } else if (header.mask & IN_DELETE) {
      kind = FolderEventKind::kRemoved;
    } else if (header.mask & IN_CLOSE_WRITE) {
      kind = FolderEventKind::kModified;
    } else if (header.mask & IN_MOVED_FROM) {
      kind = FolderEventKind::kRenamedFrom;
    } else if (header.mask & IN_MOVED_TO) {
      kind = FolderEventKind::kRenamedTo;
    } else {
      continue;  // about the folder itself, or not asked for
    }
    // The name is padded with NULs up to the record's length.
    const size_t nameLength = strnlen(name, nameRoom);
    if (nameLength == 0) continue;
    events.push_back(
        {kind, std::string(name, nameLength), header.cookie, (header.mask & IN_ISDIR) != 0});
  }
  return events;
}

}  // namespace sn
