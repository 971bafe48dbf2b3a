#include "platform/replay_recorder_driver.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <optional>

namespace sn {

namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::steady_clock;

constexpr uint8_t kVbMarker = 0xFE;
constexpr uint64_t kVbFrameNs = 32'000'000;  // 256 samples at 8000 per second
constexpr uint64_t kVbFullFrameBytes = 2 + 4 * 256;
// While a file has ended or a FIFO is silent, deletion is looked for this often.
constexpr milliseconds kAttachPoll{100};

// Ceiling of count * unitNs / per without overflow for any realistic count.
uint64_t ScaledCeil(uint64_t count, uint64_t unitNs, uint64_t per) {
  return count / per * unitNs + (count % per * unitNs + per - 1) / per;
}

milliseconds CeilMs(steady_clock::duration d) {
  auto ms = std::chrono::ceil<milliseconds>(d);
  return ms.count() > 0 ? ms : milliseconds{0};
}

// Which file a folder entry is. Inode numbers are reused at once on some file systems, so the
// birth time (where the file system keeps one) tells a recreated file from the old one.
struct FileIdentity {
  uint64_t dev = 0;
  uint64_t ino = 0;
  int64_t birthSec = 0;
  uint32_t birthNsec = 0;
  bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> IdentityOf(int dirFd, const char* path, int flags) {
  struct statx sx;
  if (statx(dirFd, path, flags | AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_BTIME, &sx) != 0)
    return std::nullopt;
  FileIdentity id;
  id.dev = (uint64_t{sx.stx_dev_major} << 32) | sx.stx_dev_minor;
  id.ino = sx.stx_ino;
  if (sx.stx_mask & STATX_BTIME) {
    id.birthSec = sx.stx_btime.tv_sec;
    id.birthNsec = sx.stx_btime.tv_nsec;
  }
  return id;
}

// True while the folder entry is still the file the port holds.
bool SameEntry(const std::string& path, const FileIdentity& id) {
  auto now = IdentityOf(AT_FDCWD, path.c_str(), 0);
  return now && *now == id;
}

}  // namespace

struct ReplayRecorderDriver::Positions {
  struct Entry {
    FileIdentity id;
    uint64_t position = 0;
  };
  mutable std::mutex mu;
  std::map<std::string, Entry> bySerial;

  // The position reached in this file; a different file under the serial starts at 0.
  uint64_t Resume(const std::string& serial, const FileIdentity& id) {
    std::lock_guard lock(mu);
    Entry& e = bySerial[serial];
    if (!(e.id == id)) e = Entry{id, 0};
    return e.position;
  }
  void Store(const std::string& serial, const FileIdentity& id, uint64_t position) {
    std::lock_guard lock(mu);
    bySerial[serial] = Entry{id, position};
  }
  // An unplugged recorder's file is gone; one that comes back under its name is a new stream.
  void Forget(const std::string& serial, const FileIdentity& id) {
    std::lock_guard lock(mu);
    auto it = bySerial.find(serial);
    if (it != bySerial.end() && it->second.id == id) bySerial.erase(it);
  }
  void KeepOnly(const std::vector<std::string>& attached) {
    std::lock_guard lock(mu);
    std::erase_if(bySerial, [&](const auto& e) {
      return std::find(attached.begin(), attached.end(), e.first) == attached.end();
    });
  }
};

bool IsReplaySerial(std::string_view name) {
  if (name.size() != 15 || name.substr(0, 8) != "ZOVRAK_V") return false;
  if (name[8] != 'A' && name[8] != 'B' && name[8] != 'C') return false;
  return std::all_of(name.begin() + 9, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

nanoseconds ReplayDueTime(char familyCode, uint64_t index, uint64_t markersThrough) {
  const uint64_t count = index + 1;
  switch (familyCode) {
    case 'B': {
      // One frame per 32 ms whatever its length; bytes outside frames (a stream without
      // markers) still come no faster than a stream of full frames.
      const uint64_t byFrames = markersThrough * kVbFrameNs;
      const uint64_t byBytes = ScaledCeil(count, kVbFrameNs, kVbFullFrameBytes);
      return nanoseconds{std::max(byFrames, byBytes)};
    }
    case 'C':
      return nanoseconds{ScaledCeil(count, 1'000'000'000, 192'000)};
    default:
      return nanoseconds{ScaledCeil(count, 1'000'000'000, 512'000)};
  }
}

namespace {

class ReplayPortBase : public RecorderPort {
 public:
  ReplayPortBase(int fd, std::string path, FileIdentity id)
      : fd_(fd), path_(std::move(path)), id_(id) {}
  ~ReplayPortBase() override {
    if (fd_ >= 0) ::close(fd_);
  }

  bool SetTimeouts(int readMs, int /*writeMs*/) override {
    if (readMs < 0) return false;
    readTimeout_ = milliseconds{readMs};
    return true;
  }
  bool SetDataCharacteristics(int dataBits, int stopBits, int parity) override {
    return (dataBits == 7 || dataBits == 8) && (stopBits == 0 || stopBits == 2) && parity >= 0 &&
           parity <= 4;
  }
  bool SetBaudRate(int baud) override { return baud > 0; }
  // The stream goes on where it was: nothing to do.
  bool Reset() override { return fd_ >= 0; }
  bool Close() override {
    if (fd_ < 0) return false;
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc == 0;
  }

 protected:
  bool Attached() const { return SameEntry(path_, id_); }

  int fd_;
  std::string path_;
  FileIdentity id_;
  milliseconds readTimeout_{1000};
};

// A regular file, paced on the clock.
class ReplayFilePort : public ReplayPortBase {
 public:
  ReplayFilePort(int fd, std::string path, FileIdentity id, std::string serial, Clock& clock,
                 std::shared_ptr<ReplayRecorderDriver::Positions> positions)
      : ReplayPortBase(fd, std::move(path), id),
        serial_(std::move(serial)),
        clock_(clock),
        positions_(std::move(positions)) {
    position_ = positions_->Resume(serial_, id_);
    Anchor();
  }

  ReadResult Read(uint8_t* buffer, size_t length) override {
    if (fd_ < 0) return {kReadOtherError, 0};
    const auto deadline = clock_.Monotonic() + readTimeout_;
    for (;;) {
      if (!Attached()) {
        positions_->Forget(serial_, id_);
        return {kReadIoError, 0};
      }
      struct stat st;
      if (fstat(fd_, &st) != 0) return {kReadOtherError, 0};
      const uint64_t size = static_cast<uint64_t>(st.st_size);
      if (position_ > size) position_ = size;  // cut short behind our back
      size_t got = 0;
      if (position_ < size && length > 0) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(length, size - position_));
        const ssize_t n = pread(fd_, buffer, want, static_cast<off_t>(position_));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return {kReadOtherError, 0};
        got = static_cast<size_t>(n);
      }
      const auto now = clock_.Monotonic();
      if (got == 0) {
        // At the end: silent; bytes appended later are paced from when they appear.
        Anchor();
        if (now >= deadline) return {kReadOk, 0};
        clock_.SleepFor(std::min<milliseconds>(kAttachPoll, CeilMs(deadline - now)));
        continue;
      }
      // Due time of each byte read, as an offset from the anchor.
      dueScratch_.resize(got);
      uint64_t markers = pacedMarkers_;
      for (size_t i = 0; i < got; ++i) {
        if (buffer[i] == kVbMarker) ++markers;
        dueScratch_[i] = ReplayDueTime(serial_[8], paced_ + i, markers);
      }
      const auto lastDue = anchorTime_ + dueScratch_[got - 1];
      if (lastDue > now) clock_.SleepFor(CeilMs(std::min(lastDue, deadline) - now));
      const auto elapsed = clock_.Monotonic() - anchorTime_;
      const size_t due = static_cast<size_t>(
          std::upper_bound(dueScratch_.begin(), dueScratch_.end(), elapsed) - dueScratch_.begin());
      Deliver(buffer, due);
      return {kReadOk, due};
    }
  }

 private:
  void Anchor() {
    anchorTime_ = clock_.Monotonic();
    paced_ = 0;
    pacedMarkers_ = 0;
  }

  void Deliver(const uint8_t* buffer, size_t n) {
    pacedMarkers_ += static_cast<uint64_t>(std::count(buffer, buffer + n, kVbMarker));
    paced_ += n;
    position_ += n;
    positions_->Store(serial_, id_, position_);
  }

  std::string serial_;
  Clock& clock_;
  std::shared_ptr<ReplayRecorderDriver::Positions> positions_;
  uint64_t position_ = 0;
  steady_clock::time_point anchorTime_;
  uint64_t paced_ = 0;         // bytes delivered since the anchor
  uint64_t pacedMarkers_ = 0;  // VB markers among them
  std::vector<nanoseconds> dueScratch_;
};

// A FIFO: whatever its writer wrote; the read time-out runs in real time, as the writer's
// pace does.
class ReplayFifoPort : public ReplayPortBase {
 public:
  using ReplayPortBase::ReplayPortBase;

  ReadResult Read(uint8_t* buffer, size_t length) override {
    if (fd_ < 0) return {kReadOtherError, 0};
    const auto deadline = steady_clock::now() + readTimeout_;
    for (;;) {
      if (!Attached()) return {kReadIoError, 0};
      const auto now = steady_clock::now();
      const milliseconds slice = std::min<milliseconds>(kAttachPoll, CeilMs(deadline - now));
      pollfd p{fd_, POLLIN, 0};
      const int rc = poll(&p, 1, static_cast<int>(slice.count()));
      if (rc < 0 && errno != EINTR) return {kReadOtherError, 0};
      if (rc > 0 && (p.revents & (POLLIN | POLLHUP)) != 0) {
        const ssize_t n = ::read(fd_, buffer, length);
        if (n > 0) return {kReadOk, static_cast<size_t>(n)};
        if (n == 0) return {kReadIoError, 0};  // the writer closed: the transfer broke off
        if (errno != EAGAIN && errno != EINTR) return {kReadIoError, 0};
      } else if (rc > 0) {
        return {kReadOtherError, 0};
      }
      if (steady_clock::now() >= deadline) return {kReadOk, 0};
    }
  }
};

}  // namespace

ReplayRecorderDriver::ReplayRecorderDriver(std::string folder, Clock& clock)
    : folder_(std::move(folder)), clock_(clock), positions_(std::make_shared<Positions>()) {}

ReplayRecorderDriver::~ReplayRecorderDriver() = default;

std::vector<std::string> ReplayRecorderDriver::ListSerials() {
  std::vector<std::string> serials;
  DIR* dir = opendir(folder_.c_str());
  if (dir == nullptr) return serials;
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (!IsReplaySerial(name)) continue;
    struct stat st;
    if (lstat((folder_ + "/" + name).c_str(), &st) != 0) continue;
    if (S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode)) serials.push_back(name);
  }
  closedir(dir);
  std::sort(serials.begin(), serials.end());
  positions_->KeepOnly(serials);
  return serials;
}

std::unique_ptr<RecorderPort> ReplayRecorderDriver::OpenBySerial(const std::string& serial) {
  if (!IsReplaySerial(serial)) return nullptr;
  const std::string path = folder_ + "/" + serial;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return nullptr;
  const bool fifo = S_ISFIFO(st.st_mode);
  if (!fifo && !S_ISREG(st.st_mode)) return nullptr;
  // A FIFO opens without waiting for its writer; until one comes, reads time out.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | (fifo ? O_NONBLOCK : 0));
  if (fd < 0) return nullptr;
  // The file opened must be the one looked at, and the port watches that the entry stays it.
  const auto opened = IdentityOf(fd, "", AT_EMPTY_PATH);
  const auto entry = IdentityOf(AT_FDCWD, path.c_str(), 0);
  if (!opened || !entry || !(*opened == *entry)) {
    ::close(fd);
    return nullptr;
  }
  const FileIdentity id = *opened;
  if (fifo) return std::make_unique<ReplayFifoPort>(fd, path, id);
  return std::make_unique<ReplayFilePort>(fd, path, id, serial, clock_, positions_);
}

uint64_t ReplayRecorderDriver::Position(const std::string& serial) const {
  std::lock_guard lock(positions_->mu);
  auto it = positions_->bySerial.find(serial);
  return it == positions_->bySerial.end() ? 0 : it->second.position;
}

}  // namespace sn
