#pragma once
#include <chrono>
#include <string>

namespace sn {

// Broken-down local time; formatted by our own code, never by the locale.
struct LocalDateTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

LocalDateTime ToLocal(std::chrono::system_clock::time_point t);
std::chrono::system_clock::time_point FromLocal(const LocalDateTime& dt);

std::string DateText(const LocalDateTime& dt);  // "dd.mm.yyyy"
std::string TimeText(const LocalDateTime& dt);  // "hh:mm:ss"
// "dd.mm.yyyy hh:mm:ss", the stamp every log line starts with.
std::string LogStamp(std::chrono::system_clock::time_point t);

}  // namespace sn
