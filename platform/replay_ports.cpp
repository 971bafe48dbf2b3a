#include "platform/replay_ports.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/replay_recorder_driver.h"

namespace sn {

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr uint8_t kVbMarker = 0xFE;
// What one read of the file takes in: a pipe's whole default capacity, and for a paced file
// about a tenth of a second of VA stream.
constexpr size_t kChunkBytes = 64 * 1024;
// Whether the file is still there is looked at no more often than this while bytes flow, and
// this often while a file has ended or a FIFO is silent.
constexpr milliseconds kAttachPoll{100};

milliseconds CeilMs(steady_clock::duration d) {
  auto ms = std::chrono::ceil<milliseconds>(d);
  return ms.count() > 0 ? ms : milliseconds{0};
}

// True while the folder entry is still the file the port holds.
bool SameEntry(const std::string& path, const ReplayFileIdentity& id) {
  auto now = ReplayIdentityOf(AT_FDCWD, path.c_str(), 0);
  return now && *now == id;
}

class ReplayPortBase : public RecorderPort {
 public:
  ReplayPortBase(int fd, std::string path, ReplayFileIdentity id)
      : fd_(fd), path_(std::move(path)), id_(id), buffer_(new uint8_t[kChunkBytes]) {}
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

  size_t Buffered() const { return end_ - begin_; }
  const uint8_t* BufferedBytes() const { return buffer_.get() + begin_; }
  // Moves what is left to the front: the rest of the buffer is free for the next chunk.
  uint8_t* FreeSpace(size_t* space) {
    if (begin_ > 0) {
      std::memmove(buffer_.get(), buffer_.get() + begin_, Buffered());
      end_ -= begin_;
      begin_ = 0;
    }
    *space = kChunkBytes - end_;
    return buffer_.get() + end_;
  }
  void Filled(size_t n) { end_ += n; }
  void Take(uint8_t* out, size_t n) {
    std::memcpy(out, buffer_.get() + begin_, n);
    begin_ += n;
    if (begin_ == end_) begin_ = end_ = 0;
  }

  int fd_;
  std::string path_;
  ReplayFileIdentity id_;
  milliseconds readTimeout_{1000};

 private:
  std::unique_ptr<uint8_t[]> buffer_;
  size_t begin_ = 0;
  size_t end_ = 0;
};

// A regular file, paced on the clock: a read waits until the last byte it returns is due.
class ReplayFilePort : public ReplayPortBase {
 public:
  ReplayFilePort(int fd, std::string path, std::string serial, std::shared_ptr<ReplayCursor> cursor,
                 Clock& clock, std::shared_ptr<ReplayUnplugSink> unplug)
      : ReplayPortBase(fd, std::move(path), cursor->id),
        serial_(std::move(serial)),
        cursor_(std::move(cursor)),
        clock_(clock),
        unplug_(std::move(unplug)) {
    position_ = cursor_->position.load(std::memory_order_relaxed);
    Anchor();
  }

  ReadResult Read(uint8_t* out, size_t length) override {
    if (fd_ < 0) return {kReadOtherError, 0};
    const auto deadline = clock_.Monotonic() + readTimeout_;
    for (;;) {
      if (Buffered() < length && !Refill()) return {kReadOtherError, 0};
      size_t n = std::min(length, Buffered());
      if (n == 0) {
        // At the end: silent; bytes appended later are paced from when they appear.
        if (!Attached()) return Unplug();
        if (!FollowTruncation()) return {kReadOtherError, 0};
        Anchor();
        const auto now = clock_.Monotonic();
        if (now >= deadline) return {kReadOk, 0};
        clock_.SleepFor(std::min<milliseconds>(kAttachPoll, CeilMs(deadline - now)));
        continue;
      }
      const uint8_t* bytes = BufferedBytes();
      uint64_t markers = CountMarkers(bytes, n);
      const auto due =
          anchorTime_ + ReplayDueTime(family(), paced_ + n - 1, pacedMarkers_ + markers);
      auto now = clock_.Monotonic();
      if (due > now) {
        // A wait costs a sleep anyway; an unplug is noticed at the next read.
        if (!Attached()) return Unplug();
        clock_.SleepFor(CeilMs(std::min(due, deadline) - now));
        now = clock_.Monotonic();
        if (due > now) {  // the time-out came first: only what is due by now
          n = DueBy(now - anchorTime_, bytes, n);
          markers = CountMarkers(bytes, n);
        }
      }
      Take(out, n);
      paced_ += n;
      pacedMarkers_ += markers;
      position_ += n;
      cursor_->position.store(position_, std::memory_order_relaxed);
      return {kReadOk, n};
    }
  }

 private:
  char family() const { return serial_[8]; }

  uint64_t CountMarkers(const uint8_t* bytes, size_t n) const {
    return family() == 'B' ? static_cast<uint64_t>(std::count(bytes, bytes + n, kVbMarker)) : 0;
  }

  // How many of the n bytes are due `elapsed` after the anchor (the rare read whose time-out
  // is shorter than its bytes take).
  size_t DueBy(steady_clock::duration elapsed, const uint8_t* bytes, size_t n) const {
    uint64_t markers = pacedMarkers_;
    for (size_t k = 0; k < n; ++k) {
      if (bytes[k] == kVbMarker) ++markers;
      if (ReplayDueTime(family(), paced_ + k, markers) > elapsed) return k;
    }
    return n;
  }

  // The next chunk after what is buffered; false on a read failure.
  bool Refill() {
    size_t space = 0;
    uint8_t* to = FreeSpace(&space);
    for (;;) {
      const ssize_t got = ::pread(fd_, to, space, static_cast<off_t>(position_ + Buffered()));
      if (got >= 0) {
        Filled(static_cast<size_t>(got));
        return true;
      }
      if (errno != EINTR) return false;
    }
  }

  // A file cut short behind our back goes on from its new end.
  bool FollowTruncation() {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return false;
    const auto size = static_cast<uint64_t>(st.st_size);
    if (position_ > size) {
      position_ = size;
      cursor_->position.store(position_, std::memory_order_relaxed);
    }
    return true;
  }

  ReadResult Unplug() {
    unplug_->Unplugged(serial_, id_);
    return {kReadIoError, 0};
  }

  void Anchor() {
    anchorTime_ = clock_.Monotonic();
    paced_ = 0;
    pacedMarkers_ = 0;
  }

  std::string serial_;
  std::shared_ptr<ReplayCursor> cursor_;
  Clock& clock_;
  std::shared_ptr<ReplayUnplugSink> unplug_;
  uint64_t position_ = 0;  // bytes delivered; the buffer holds those that follow
  steady_clock::time_point anchorTime_;
  uint64_t paced_ = 0;         // bytes delivered since the anchor
  uint64_t pacedMarkers_ = 0;  // VB markers among them
};

// A FIFO: whatever its writer wrote; the read time-out runs in real time, as the writer's
// pace does. Like the chip, a read returns the whole length asked for unless the time-out
// passes; a writer that closes is a transfer error once the bytes it wrote are delivered.
class ReplayFifoPort : public ReplayPortBase {
 public:
  using ReplayPortBase::ReplayPortBase;

  ReadResult Read(uint8_t* out, size_t length) override {
    if (fd_ < 0) return {kReadOtherError, 0};
    if (Buffered() >= length) {
      Take(out, length);
      return {kReadOk, length};
    }
    return ReadWaiting(out, length);
  }

 private:
  ReadResult ReadWaiting(uint8_t* out, size_t length) {
    const auto deadline = steady_clock::now() + readTimeout_;
    for (;;) {
      if (Buffered() >= length) return Serve(out, length);
      if (writerClosed_) {
        if (Buffered() > 0) return Serve(out, Buffered());
        return {kReadIoError, 0};
      }
      const auto now = steady_clock::now();
      if (now - lastAttachCheck_ >= kAttachPoll) {
        if (!Attached()) return {kReadIoError, 0};
        lastAttachCheck_ = now;
      }
      // Until a writer has written, a read would take its absence for a closed writer: ask
      // poll first, and also whenever the last chunk emptied the pipe.
      if (writerSeen_ && !pipeEmptied_) {
        if (!FillOnce()) return {kReadIoError, 0};
        continue;
      }
      if (now >= deadline) return Buffered() > 0 ? Serve(out, Buffered()) : ReadResult{kReadOk, 0};
      const milliseconds slice = std::min<milliseconds>(kAttachPoll, CeilMs(deadline - now));
      pollfd p{fd_, POLLIN, 0};
      const int rc = ::poll(&p, 1, static_cast<int>(slice.count()));
      if (rc < 0 && errno != EINTR) return {kReadOtherError, 0};
      if (rc > 0 && (p.revents & (POLLIN | POLLHUP)) != 0) {
        if (!FillOnce()) return {kReadIoError, 0};
      } else if (rc > 0) {
        return {kReadOtherError, 0};
      }
    }
  }

  ReadResult Serve(uint8_t* out, size_t n) {
    Take(out, n);
    return {kReadOk, n};
  }

  // One read of what the pipe holds; false on a broken transfer.
  bool FillOnce() {
    size_t space = 0;
    uint8_t* to = FreeSpace(&space);
    const ssize_t n = ::read(fd_, to, space);
    if (n > 0) {
      Filled(static_cast<size_t>(n));
      writerSeen_ = true;
      pipeEmptied_ = static_cast<size_t>(n) < space;
      return true;
    }
    if (n == 0) {  // the writer closed: the transfer broke off
      writerClosed_ = true;
      return true;
    }
    pipeEmptied_ = true;
    return errno == EAGAIN || errno == EINTR;
  }

  // So that the first wait looks.
  steady_clock::time_point lastAttachCheck_ = steady_clock::now() - kAttachPoll;
  bool writerSeen_ = false;
  bool pipeEmptied_ = true;
  bool writerClosed_ = false;
};

}  // namespace

std::optional<ReplayFileIdentity> ReplayIdentityOf(int dirFd, const char* path, int flags) {
  struct statx sx;
  if (statx(dirFd, path, flags | AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_BTIME, &sx) != 0)
    return std::nullopt;
  ReplayFileIdentity id;
  id.dev = (uint64_t{sx.stx_dev_major} << 32) | sx.stx_dev_minor;
  id.ino = sx.stx_ino;
  if (sx.stx_mask & STATX_BTIME) {
    id.birthSec = sx.stx_btime.tv_sec;
    id.birthNsec = sx.stx_btime.tv_nsec;
  }
  return id;
}

std::unique_ptr<RecorderPort> MakeReplayFilePort(int fd, std::string path, std::string serial,
                                                 std::shared_ptr<ReplayCursor> cursor, Clock& clock,
                                                 std::shared_ptr<ReplayUnplugSink> unplug) {
  return std::make_unique<ReplayFilePort>(fd, std::move(path), std::move(serial), std::move(cursor),
                                          clock, std::move(unplug));
}

std::unique_ptr<RecorderPort> MakeReplayFifoPort(int fd, std::string path, ReplayFileIdentity id) {
  return std::make_unique<ReplayFifoPort>(fd, std::move(path), id);
}

}  // namespace sn
