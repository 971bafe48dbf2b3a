#pragma once
#include <string>

#include "platform/clock.h"

namespace sn {

// Appends one whole line (the caller's text, already ending in "\n") to a shared log with a
// single write on an O_APPEND descriptor, so lines of concurrent writers never interleave.
// An open that fails is retried `attempts` times 10 ms apart; after that the line is dropped.
// Returns whether the line was written.
bool AppendLogLine(const std::string& path, const std::string& line, int attempts,
                   Clock& clock = SystemClock());

// A program's text log: "dd.mm.yyyy hh:mm:ss " + [serial + " - "] + message + "\n", UTF-8.
class TextLog {
 public:
  TextLog(std::string path, int attempts, Clock& clock = SystemClock())
      : path_(std::move(path)), attempts_(attempts), clock_(clock) {}

  void Write(const std::string& message) const;
  void Write(const std::string& serial, const std::string& message) const;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int attempts_;
  Clock& clock_;
};

// "SNService.log" in the manager folder: readers write with 100 attempts, the USB power
// cycle with 20.
constexpr const char* kServiceLogName = "SNService.log";
constexpr int kServiceLogAttempts = 100;
constexpr int kPowerCycleLogAttempts = 20;
TextLog ServiceLog(const std::string& managerDir, Clock& clock = SystemClock(),
                   int attempts = kServiceLogAttempts);

}  // namespace sn
