#include "common/system/log_file.h"

#include <fcntl.h>
#include <unistd.h>

#include "common/text/date_time_text.h"

namespace sn {

bool AppendLogLine(const std::string& path, const std::string& line, int attempts, Clock& clock) {
  for (int attempt = 0; attempt < attempts; ++attempt) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
      clock.SleepFor(std::chrono::milliseconds(10));
      continue;
    }
    // One write call: O_APPEND places the whole line atomically at the end.
    const ssize_t n = ::write(fd, line.data(), line.size());
    ::close(fd);
    return n == static_cast<ssize_t>(line.size());
  }
  return false;
}

void TextLog::Write(const std::string& message) const {
  AppendLogLine(path_, LogStamp(clock_.Now()) + " " + message + "\n", attempts_, clock_);
}

void TextLog::Write(const std::string& serial, const std::string& message) const {
  AppendLogLine(path_, LogStamp(clock_.Now()) + " " + serial + " - " + message + "\n", attempts_,
                clock_);
}

TextLog ServiceLog(const std::string& managerDir, Clock& clock, int attempts) {
  return TextLog(managerDir + "/" + kServiceLogName, attempts, clock);
}

}  // namespace sn
