#include "server/calls/stored_call_key.h"

#include "common/recording/store_path.h"

namespace sn::server {
namespace {

// Characters [from, from + n) of `text`, 0-based; shorter at its end.
std::string Part(const std::string& text, size_t from, size_t n) {
  return from < text.size() ? text.substr(from, n) : std::string();
}

bool Digits(const std::string& text, size_t n) {
  if (text.size() != n) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

StoredCallKey Make(const std::string& line, const std::string& date, const std::string& time) {
  const std::string day = Part(date, 0, 2), month = Part(date, 3, 2), year = Part(date, 6, 4);
  const std::string hh = Part(time, 0, 2), mm = Part(time, 3, 2), ss = Part(time, 6, 2);
  StoredCallKey key;
  key.line = line;
  key.rowDate = year + month + day;
  key.rowTime = hh + ":" + mm + ":" + ss;
  const bool digits = Digits(day, 2) && Digits(month, 2) && Digits(year, 4) && Digits(hh, 2) &&
                      Digits(mm, 2) && Digits(ss, 2);
  // The store's own naming first, as the manager named the file; what still holds ".."
  // is refused, so no name can climb out of the day folder.
  const std::string name = digits ? StoredFileName(line, hh + mm + ss) : std::string();
  if (digits && !line.empty() && name.find("..") == std::string::npos) {
    key.dayFolder = key.rowDate;
    key.fileName = name;
  }
  return key;
}

}  // namespace

StoredCallKey KeyOfRecord(const RecordKey& key) {
  return Make(key.line, Part(key.dateTime, 0, 10), Part(key.dateTime, 11, 8));
}

StoredCallKey KeyOfDateAndTime(const std::string& line, const std::string& date,
                               const std::string& time) {
  return Make(line, date, time);
}

}  // namespace sn::server
