#include "common/text/date_time_text.h"

#include <cstdio>
#include <ctime>

namespace sn {

LocalDateTime ToLocal(std::chrono::system_clock::time_point t) {
  const std::time_t secs = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&secs, &tm);
  return LocalDateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                       tm.tm_hour,        tm.tm_min,     tm.tm_sec};
}

std::chrono::system_clock::time_point FromLocal(const LocalDateTime& dt) {
  std::tm tm{};
  tm.tm_year = dt.year - 1900;
  tm.tm_mon = dt.month - 1;
  tm.tm_mday = dt.day;
  tm.tm_hour = dt.hour;
  tm.tm_min = dt.minute;
  tm.tm_sec = dt.second;
  tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

std::string DateText(const LocalDateTime& dt) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", dt.day % 100, dt.month % 100, dt.year % 10000);
  return buf;
}

std::string TimeText(const LocalDateTime& dt) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", dt.hour % 100, dt.minute % 100, dt.second % 100);
  return buf;
}

std::string LogStamp(std::chrono::system_clock::time_point t) {
  const LocalDateTime dt = ToLocal(t);
  return DateText(dt) + " " + TimeText(dt);
}

}  // namespace sn
