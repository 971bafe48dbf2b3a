#include "common/recording/store_path.h"

#include <cctype>

#include "common/text/trimmed.h"

namespace sn {
namespace {

bool AllDigits(std::string_view s) {
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return !s.empty();
}

}  // namespace

std::string StoreLineName(std::string_view lineName) {
  std::string out(lineName);
  // A leading "." would hide the stored file from every scan of the store.
  if (!out.empty() && out.front() == '.') out.front() = '0';
  for (char& c : out) {
    switch (c) {
      case '\\':
      case '/':
      case '|':
      case ':':
      case '*':
      case '?':
      case '"':
      case '>':
      case '<':
        c = '0';
        break;
      default:
        break;
    }
  }
  return out;
}

std::string DayFolderName(std::string_view d) {
  if (d.size() != 10 || d[2] != '.' || d[5] != '.') return std::string();
  const std::string out =
      std::string(d.substr(6, 4)) + std::string(d.substr(3, 2)) + std::string(d.substr(0, 2));
  return AllDigits(out) ? out : std::string();
}

std::string StoreTimeText(std::string_view startTime) {
  const std::string_view t = TrimmedView(startTime, kCodesUpToBlank);
  if (t.size() != 8) return std::string(t);
  return std::string(t.substr(0, 2)) + std::string(t.substr(3, 2)) + std::string(t.substr(6, 2));
}

std::string StoreRoot(const std::string& recFolder) {
  std::string root = recFolder;
  if (!root.empty() && root.back() != '/') root += '/';
  return root + kStoreFolderName;
}

std::string DayFolderPath(const std::string& recFolder, const std::string& yyyymmdd) {
  return StoreRoot(recFolder) + "/" + yyyymmdd;
}

std::string StoredFileName(std::string_view lineName, std::string_view hhmmss) {
  return StoreLineName(lineName) + std::string(hhmmss) + ".wav";
}

}  // namespace sn
