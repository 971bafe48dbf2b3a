#include "manager/dialled_number.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <span>
#include <vector>

#include "manager/pulse_digit_detector.h"
#include "manager/tone_digit_detector.h"

namespace sn::manager {
namespace {

constexpr std::uint64_t kMinAnalysedSize = 16000;
constexpr std::uint64_t kSkippedTail = 8000;

// Up to length bytes of the file at path from kDialledDigitsOffset; false when it cannot be
// opened as a regular file. A read error keeps what was read before it.
bool ReadAnalysedBytes(const std::string& path, std::int32_t length,
                       std::vector<std::uint8_t>& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  // Allocate no more than the file can give, whatever length the caller asked for.
  const std::int64_t available = st.st_size > kDialledDigitsOffset
                                     ? static_cast<std::int64_t>(st.st_size) - kDialledDigitsOffset
                                     : 0;
  const std::int64_t wanted = length > 0 ? std::min<std::int64_t>(length, available) : 0;
  bytes.resize(static_cast<std::size_t>(wanted));
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got,
                              static_cast<off_t>(kDialledDigitsOffset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(got);
  return true;
}

}  // namespace

std::int32_t DialledDigitsLength(std::uint64_t recordingSize) {
  if (recordingSize <= kMinAnalysedSize) return 0;
  const std::uint64_t length = recordingSize - kSkippedTail;
  return length > static_cast<std::uint64_t>(kMaxDialledDigitsLength)
             ? kMaxDialledDigitsLength
             : static_cast<std::int32_t>(length);
}

std::string ScanDialledDigits(std::int32_t length, const std::string& path, bool toneDialling,
                              std::int32_t& lastDigitEnd) {
  std::vector<std::uint8_t> bytes;
  if (!ReadAnalysedBytes(path, length, bytes)) return {};
  const std::span<const std::uint8_t> samples(bytes);
  return toneDialling ? ScanToneDigits(samples, lastDigitEnd) : ScanPulseDigits(samples);
}

}  // namespace sn::manager
