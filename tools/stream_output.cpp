#include "tools/stream_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

namespace sn::tools {
namespace {

// 0 when all was written, else the errno of the failed write.
int WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace

bool WriteStream(StreamGenerator& generator, const std::string& path, OutputOptions options,
                 Clock& clock, std::stop_token stop, std::string* error) {
  struct stat st {};
  const bool fifo = ::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
  if (fifo) {
    options.paced = true;
    // A reader that goes away ends the writing, not the process.
    std::signal(SIGPIPE, SIG_IGN);
  }
  const int fd = fifo ? ::open(path.c_str(), O_WRONLY | O_CLOEXEC)
                      : ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (error) *error = path + ": " + std::strerror(errno);
    return false;
  }
  // Paced output goes out in pieces of at most 20 ms of the stream, each when the time for its
  // first byte has come.
  constexpr std::chrono::microseconds kPieceTime{20000};
  const uint64_t rate = generator.bytesPerSecond();
  std::vector<uint8_t> piece(options.paced ? rate / 50 : 1 << 16);
  const auto start = clock.Monotonic();
  std::chrono::microseconds loopStart{0};  // stream time at which this pass began
  uint64_t offset = 0;                     // bytes sent in this pass
  bool ok = true;
  while (ok && !stop.stop_requested()) {
    size_t want = piece.size();
    if (options.paced) {
      const uint64_t end = generator.BytesBefore(generator.TimeOfByte(offset) + kPieceTime);
      want = static_cast<size_t>(std::clamp<uint64_t>(end - std::min(end, offset), 1, want));
    }
    const size_t n = generator.Read(piece.data(), want);
    if (n == 0) {
      if (!options.loop || generator.totalBytes() == 0) break;
      loopStart += generator.TimeOfByte(generator.totalBytes());
      offset = 0;
      generator.Rewind();
      continue;
    }
    if (options.paced) {
      const auto due = start + std::chrono::duration_cast<std::chrono::milliseconds>(
                                   loopStart + generator.TimeOfByte(offset));
      const auto now = clock.Monotonic();
      if (due > now &&
          !clock.SleepFor(std::chrono::duration_cast<Clock::Duration>(due - now), stop))
        break;
    }
    if (const int failed = WriteAll(fd, piece.data(), n)) {
      // The reader of a FIFO going away is the end of the stream (the service stopped).
      if (fifo && failed == EPIPE) break;
      if (error) *error = std::string("write failed: ") + std::strerror(failed);
      ok = false;
    }
    offset += n;
  }
  if (::close(fd) != 0 && ok) {
    if (error) *error = path + ": " + std::strerror(errno);
    ok = false;
  }
  return ok;
}

}  // namespace sn::tools
