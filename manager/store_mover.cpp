#include "manager/store_mover.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/recording/recording_trailer.h"
#include "common/recording/store_path.h"

namespace sn::manager {
namespace {

constexpr std::chrono::milliseconds kRetryPause{10};

std::string ErrnoText(const char* what, int err) {
  return std::string(what) + ": " + std::strerror(err);
}

bool StoreIsUnreachable(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOSPC:
    case EDQUOT:
    case EIO:
    case ENAMETOOLONG:
      return true;
    default:
      return false;
  }
}

bool Transient(int err) {
  return err == EBUSY || err == EINTR || err == EAGAIN;
}

// Gives `from` the name `to` unless `to` exists: renameat2 RENAME_NOREPLACE, or a hard link and
// an unlink where the file system does not offer it. 0 or the errno.
int RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  const int err = errno;
  if (err != EINVAL && err != ENOSYS) return err;
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Copies `from` to a new hidden file in `folder`; its path, or empty with `err` set.
std::string CopyToTemporary(const std::string& from, const std::string& folder,
                            const std::string& storeName, int& err) {
  static std::atomic<unsigned> counter{0};
  const std::string temp = folder + "/." + storeName + "." + std::to_string(::getpid()) + "-" +
                           std::to_string(counter++) + ".part";
  const int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) {
    err = errno;
    return std::string();
  }
  const int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (out < 0) {
    err = errno;
    ::close(in);
    return std::string();
  }
  char buf[65536];
  err = 0;
  for (;;) {
    const ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        err = errno;
        break;
      }
      done += w;
    }
    if (err) break;
  }
  if (!err && ::fsync(out) != 0) err = errno;
  if (::close(out) != 0 && !err) err = errno;
  ::close(in);
  if (err) {
    ::unlink(temp.c_str());
    return std::string();
  }
  return temp;
}

// Names `from` (already in the day folder's file system) <line><time>.wav, stepping the time
// while names are taken.
StoreResult PlaceUnderFreeName(const std::string& from, const std::string& dayFolder,
                               const std::string& lineName, const std::string& hhmmss, Clock& clock,
                               int& renameErr) {
  StoreResult result;
  std::string time = hhmmss;
  int transient = 0;
  for (int step = 0; step <= kMaxNameSteps && !time.empty();) {
    const std::string to = dayFolder + "/" + StoredFileName(lineName, time);
    const int err = RenameNoReplace(from, to);
    if (err == 0) {
      result.outcome = StoreOutcome::kStored;
      result.storedTime = time;
      result.path = to;
      return result;
    }
    renameErr = err;
    if (err == EEXIST) {
      time = NextSecondText(time);
      ++step;
      continue;
    }
    if (Transient(err) && ++transient < kStoreAttempts) {
      clock.SleepFor(kRetryPause);
      continue;
    }
    result.error = ErrnoText("move into the store", err);
    if (err == ENOENT && !Exists(from)) {
      result.outcome = StoreOutcome::kSourceMissing;
    } else if (StoreIsUnreachable(err)) {
      result.outcome = StoreOutcome::kStoreUnreachable;
    }
    return result;
  }
  result.error = "no free name in the store for " + StoredFileName(lineName, hhmmss);
  return result;
}

}  // namespace

std::string NextSecondText(const std::string& t) {
  if (t.size() != 6) return std::string();
  for (char c : t)
    if (c < '0' || c > '9') return std::string();
  int s =
      std::stoi(t.substr(0, 2)) * 3600 + std::stoi(t.substr(2, 2)) * 60 + std::stoi(t.substr(4, 2));
  if (++s >= 24 * 3600) return std::string();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d%02d%02d", s / 3600, s % 3600 / 60, s % 60);
  return buf;
}

StoreResult MoveIntoStore(const std::string& sourcePath, const std::string& dayFolder,
                          const std::string& lineName, const std::string& hhmmss,
                          TimedLock& storeLock, Clock& clock, const BeforeNaming& beforeNaming) {
  TimedLockGuard guard(storeLock);
  if (!guard.locked()) {
    StoreResult r;
    r.error = std::string("the store lock \"") + kStoreLockName + "\" cannot be taken";
    return r;
  }
  int renameErr = 0;
  StoreResult r = PlaceUnderFreeName(sourcePath, dayFolder, lineName, hhmmss, clock, renameErr);
  if (r.outcome != StoreOutcome::kFailed || renameErr != EXDEV) return r;

  // The store lies on another file system: copy, then name the copy, then drop the original.
  int err = 0;
  const std::string temp =
      CopyToTemporary(sourcePath, dayFolder, StoredFileName(lineName, hhmmss), err);
  if (temp.empty()) {
    r.error = ErrnoText("copy into the store", err);
    r.outcome = !Exists(sourcePath)       ? StoreOutcome::kSourceMissing
                : StoreIsUnreachable(err) ? StoreOutcome::kStoreUnreachable
                                          : StoreOutcome::kFailed;
    return r;
  }
  if (beforeNaming) {
    struct stat st {};
    if (::lstat(temp.c_str(), &st) == 0) beforeNaming(static_cast<uint64_t>(st.st_ino));
  }
  r = PlaceUnderFreeName(temp, dayFolder, lineName, hhmmss, clock, renameErr);
  if (r.outcome != StoreOutcome::kStored) {
    ::unlink(temp.c_str());
    return r;
  }
  ::unlink(sourcePath.c_str());
  return r;
}

StoreResult AppendTrailerAndMove(const std::string& spoolPath, const std::string& dayFolder,
                                 const std::string& lineName, const std::string& hhmmss,
                                 const std::string& tagText, TimedLock& storeLock, Clock& clock,
                                 const BeforeNaming& beforeNaming,
                                 const std::function<void()>& afterTrailer) {
  StoreResult r;
  int fd = -1;
  for (int attempt = 0; attempt < kStoreAttempts; ++attempt) {
    fd = ::open(spoolPath.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 || errno == ENOENT || errno == ELOOP) break;
    clock.SleepFor(kRetryPause);
  }
  if (fd < 0) {
    r.outcome = errno == ENOENT ? StoreOutcome::kSourceMissing : StoreOutcome::kFailed;
    r.error = ErrnoText("open of the spool recording", errno);
    return r;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    r.error = ::fstat(fd, &st) != 0 ? ErrnoText("size of the spool recording", errno)
                                    : std::string("the spool entry is not a regular file");
    ::close(fd);
    return r;
  }
  const std::string trailer = RecordingTrailer(tagText);
  off_t oldSize = st.st_size;
  // A try cut short after its append left the trailer there already: it is not added twice.
  bool appended = false;
  if (static_cast<size_t>(st.st_size) >= trailer.size()) {
    std::string tail(trailer.size(), '\0');
    const off_t at = st.st_size - static_cast<off_t>(trailer.size());
    if (::pread(fd, tail.data(), tail.size(), at) == static_cast<ssize_t>(tail.size()) &&
        tail == trailer) {
      appended = true;
      oldSize = at;
    }
  }
  if (!appended) {
    const ssize_t n = ::pwrite(fd, trailer.data(), trailer.size(), st.st_size);
    if (n != static_cast<ssize_t>(trailer.size())) {
      const int err = n < 0 ? errno : ENOSPC;
      r.error = ErrnoText("trailer of the spool recording", err);
      if (IsNoRoomError(err)) r.outcome = StoreOutcome::kStoreUnreachable;
      if (::ftruncate(fd, oldSize) != 0) r.error += "; cut back failed";
      ::close(fd);
      return r;
    }
  }
  ::close(fd);
  if (afterTrailer) afterTrailer();
  r = MoveIntoStore(spoolPath, dayFolder, lineName, hhmmss, storeLock, clock, beforeNaming);
  if (r.outcome != StoreOutcome::kStored && r.outcome != StoreOutcome::kSourceMissing) {
    if (::truncate(spoolPath.c_str(), oldSize) != 0) r.error += "; cut back failed";
  }
  return r;
}

bool IsNoRoomError(int err) {
  return err == ENOSPC || err == EROFS || err == EDQUOT;
}

StoreResult FindStoredFile(const std::string& dayFolder, const std::string& lineName,
                           const std::string& hhmmss, const std::vector<uint64_t>& inodes) {
  StoreResult r;
  const std::string prefix = StoreLineName(lineName);
  DIR* dir = ::opendir(dayFolder.c_str());
  if (!dir) return r;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    // <line><hhmmss>.wav with a time not before the one asked for: names only ever step on.
    if (name.size() != prefix.size() + 10 || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - 4, 4, ".wav") != 0)
      continue;
    const std::string time = name.substr(prefix.size(), 6);
    if (!std::all_of(time.begin(), time.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        time < hhmmss)
      continue;
    struct stat st {};
    const std::string path = dayFolder + "/" + name;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const uint64_t ino = static_cast<uint64_t>(st.st_ino);
    if (std::find(inodes.begin(), inodes.end(), ino) == inodes.end() || ino == 0) continue;
    r.outcome = StoreOutcome::kStored;
    r.storedTime = time;
    r.path = path;
    break;
  }
  ::closedir(dir);
  return r;
}

void RemoveStaleStoreTemporaries(const std::string& storeRoot, int days) {
  std::vector<std::string> folders;
  if (DIR* dir = ::opendir(storeRoot.c_str())) {
    while (const dirent* e = ::readdir(dir)) {
      const std::string name = e->d_name;
      if (name.size() == 8 &&
          std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
        folders.push_back(name);
    }
    ::closedir(dir);
  }
  std::sort(folders.rbegin(), folders.rend());
  if (folders.size() > static_cast<size_t>(days)) folders.resize(static_cast<size_t>(days));
  for (const std::string& folder : folders) {
    const std::string path = storeRoot + "/" + folder;
    DIR* dir = ::opendir(path.c_str());
    if (!dir) continue;
    std::vector<std::string> stale;
    while (const dirent* e = ::readdir(dir))
      if (IsManagerStoreTemporary(e->d_name)) stale.push_back(e->d_name);
    ::closedir(dir);
    for (const std::string& name : stale) ::unlink((path + "/" + name).c_str());
  }
}

bool IsManagerStoreTemporary(std::string_view name) {
  // "." + <line><hhmmss>.wav + "." + pid + "-" + counter + ".part"
  if (name.size() < 1 + 10 + 1 + 3 + 5 || name.front() != '.' ||
      name.substr(name.size() - 5) != ".part")
    return false;
  const std::string_view middle = name.substr(1, name.size() - 6);
  const size_t wav = middle.rfind(".wav.");
  if (wav == std::string_view::npos) return false;
  const std::string_view id = middle.substr(wav + 5);
  const size_t dash = id.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash + 1 == id.size()) return false;
  for (size_t i = 0; i < id.size(); ++i)
    if (i != dash && (id[i] < '0' || id[i] > '9')) return false;
  return true;
}

}  // namespace sn::manager
