#include "common/text/number_list.h"

#include <charconv>
#include <optional>
#include <unordered_set>

namespace sn {
namespace {

bool IsSeparator(char c) {
  return c == ';' || c == ',' || c == ' ';
}

// A signed decimal integer filling the whole text (an optional sign, then digits).
std::optional<int64_t> ParseDecimal(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

class ListAppender {
 public:
  explicit ListAppender(std::vector<std::string>& list)
      : list_(list), present_(list.begin(), list.end()) {}

  void Add(std::string text) {
    if (present_.insert(text).second) list_.push_back(std::move(text));
  }

  void AddItem(std::string_view item) {
    const size_t dash = item.find('-');
    if (dash == std::string_view::npos || dash == 0) {
      Add(std::string(item));
      return;
    }
    const auto a = ParseDecimal(item.substr(0, dash));
    const auto b = ParseDecimal(item.substr(dash + 1));
    if (!a || !b || *a > *b) return;
    // Unsigned difference: exact for any two int64 values with a <= b.
    const uint64_t span = static_cast<uint64_t>(*b) - static_cast<uint64_t>(*a);
    if (span >= static_cast<uint64_t>(kMaxRangeMembers)) return;
    const size_t width = dash;
    for (int64_t n = *a;; ++n) {
      std::string member = std::to_string(n);
      if (member.size() < width) member.insert(0, width - member.size(), '0');
      Add(std::move(member));
      if (n == *b) break;
    }
  }

 private:
  std::vector<std::string>& list_;
  std::unordered_set<std::string> present_;
};

}  // namespace

void ParseNumberList(std::string_view text, std::vector<std::string>& list) {
  ListAppender appender(list);
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || IsSeparator(text[i])) {
      if (i > start) appender.AddItem(text.substr(start, i - start));
      start = i + 1;
    }
  }
}

std::vector<std::string> ParseNumberList(std::string_view text) {
  std::vector<std::string> list;
  ParseNumberList(text, list);
  return list;
}

}  // namespace sn
