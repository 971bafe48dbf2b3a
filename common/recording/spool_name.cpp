#include "common/recording/spool_name.h"

#include <cstdio>
#include <ctime>

#include "common/text/trimmed.h"

namespace sn {
namespace {

constexpr size_t kStartAt = 1;       // 0-based index of position 2
constexpr size_t kStartLength = 19;  // "dd.mm.yyyy hh mm ss"

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

int TwoDigits(std::string_view s, size_t at) {
  return (s[at] - '0') * 10 + (s[at + 1] - '0');
}

}  // namespace

std::string StartText(const LocalDateTime& start) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d.%02d.%04d %02d %02d %02d", start.day % 100,
                start.month % 100, start.year % 10000, start.hour % 100, start.minute % 100,
                start.second % 100);
  return buf;
}

std::string ChannelText(Family family, int line) {
  if (family == Family::kVC) {
    const int row = (line + 1) / 2;
    const int channel = line % 2 == 1 ? 1 : 2;
    return std::to_string(row) + std::to_string(channel);
  }
  return std::to_string(line);
}

std::string RecordingFileName(char state, std::string_view startText, std::string_view serial,
                              Family family, int line) {
  std::string name(1, state);
  name += startText;
  name += ' ';
  name += serial;
  name += " - ";
  name += ChannelText(family, line);
  name += ".wav";
  return name;
}

std::optional<size_t> SerialFieldPosition(std::string_view name) {
  if (name.size() <= 41) return std::nullopt;
  const bool fullTime = TrimmedView(name.substr(12, 8), " ").size() == 8;
  return fullTime ? 21 : 20;
}

std::optional<std::string> SerialFieldOfName(std::string_view name) {
  const auto at = SerialFieldPosition(name);
  if (!at) return std::nullopt;
  return std::string(name.substr(*at, 15));
}

std::optional<LocalDateTime> StartOfName(std::string_view name) {
  if (name.size() < kStartAt + kStartLength) return std::nullopt;
  const std::string_view s = name.substr(kStartAt, kStartLength);
  // "dd.mm.yyyy hh mm ss"
  static constexpr std::string_view kShape = "99.99.9999 99 99 99";
  for (size_t i = 0; i < kShape.size(); ++i) {
    if (kShape[i] == '9' ? !IsDigit(s[i]) : s[i] != kShape[i]) return std::nullopt;
  }
  LocalDateTime t;
  t.day = TwoDigits(s, 0);
  t.month = TwoDigits(s, 3);
  t.year = TwoDigits(s, 6) * 100 + TwoDigits(s, 8);
  t.hour = TwoDigits(s, 11);
  t.minute = TwoDigits(s, 14);
  t.second = TwoDigits(s, 17);
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23 || t.minute > 59 ||
      t.second > 60)
    return std::nullopt;
  return t;
}

LocalDateTime AddSeconds(const LocalDateTime& time, int seconds) {
  std::tm tm{};
  tm.tm_year = time.year - 1900;
  tm.tm_mon = time.month - 1;
  tm.tm_mday = time.day;
  tm.tm_hour = time.hour;
  tm.tm_min = time.minute;
  tm.tm_sec = time.second + seconds;
  const std::time_t flat = timegm(&tm);  // normalises the fields as UTC: no DST gaps
  std::tm out{};
  gmtime_r(&flat, &out);
  return LocalDateTime{out.tm_year + 1900, out.tm_mon + 1, out.tm_mday,
                       out.tm_hour,        out.tm_min,     out.tm_sec};
}

std::optional<std::string> NameWithNextSecond(std::string_view name) {
  const auto start = StartOfName(name);
  if (!start) return std::nullopt;
  std::string next(name);
  next.replace(kStartAt, kStartLength, StartText(AddSeconds(*start, 1)));
  return next;
}

std::string WithState(std::string_view name, char state) {
  std::string renamed(name);
  if (!renamed.empty()) renamed[0] = state;
  return renamed;
}

namespace {

constexpr std::string_view kWavSuffix = ".wav";
constexpr std::string_view kJobSuffix = ".job";

bool HasSuffix(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

std::string JournalName(std::string_view spoolName) {
  std::string_view core = spoolName.substr(spoolName.empty() ? 0 : 1);
  if (HasSuffix(core, kWavSuffix)) core.remove_suffix(kWavSuffix.size());
  return std::string(1, kJournalState) + std::string(core) + std::string(kJobSuffix);
}

std::optional<std::string> SpoolNameOfJournal(std::string_view name) {
  if (name.size() <= 1 + kJobSuffix.size() || name[0] != kJournalState ||
      !HasSuffix(name, kJobSuffix))
    return std::nullopt;
  return std::string(1, kStateFinished) +
         std::string(name.substr(1, name.size() - 1 - kJobSuffix.size())) + std::string(kWavSuffix);
}

}  // namespace sn
