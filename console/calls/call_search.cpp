#include "console/calls/call_search.h"

namespace sn::console {
namespace {

bool IsTrimmed(char c) {
  return static_cast<unsigned char>(c) <= ' ';
}

bool IsBlank(const std::string& s) {
  for (char c : s)
    if (!IsTrimmed(c)) return false;
  return true;
}

}  // namespace

std::vector<std::string> SplitSearchPattern(const std::string& pattern) {
  const std::string wild = kSearchWildcard;
  if (pattern == wild || pattern.find(wild) == std::string::npos) return {pattern};
  std::vector<std::string> tokens;
  if (pattern.starts_with(wild)) tokens.push_back(wild);
  size_t pos = 0;
  while (pos <= pattern.size()) {
    const size_t next = pattern.find(wild, pos);
    const size_t end = next == std::string::npos ? pattern.size() : next;
    if (end > pos) tokens.push_back(pattern.substr(pos, end - pos));
    if (next == std::string::npos) break;
    pos = next + wild.size();
  }
  if (pattern.size() > wild.size() && pattern.ends_with(wild)) tokens.push_back(wild);
  return tokens;
}

bool MatchSearchPattern(const std::string& cell, const std::string& pattern, bool wholeWord) {
  if (IsBlank(cell)) return false;
  const std::vector<std::string> tokens = SplitSearchPattern(pattern);
  if (tokens.size() == 1) {
    const size_t at = cell.find(tokens[0]);
    if (at == std::string::npos) return false;
    if (!wholeWord) return true;
    const size_t end = at + tokens[0].size();
    return (at == 0 || IsTrimmed(cell[at - 1])) && (end == cell.size() || IsTrimmed(cell[end]));
  }
  size_t start = 0;  // where the next literal may begin
  for (size_t k = 0; k < tokens.size(); ++k) {
    const std::string& t = tokens[k];
    if (t == kSearchWildcard) {
      ++start;  // at least one character
      continue;
    }
    size_t at;
    if (k == 0) {
      if (cell.compare(0, t.size(), t) != 0) return false;
      at = 0;
    } else {
      at = cell.find(t, start);
      if (at == std::string::npos) return false;
    }
    if (k + 1 == tokens.size()) {
      // The last literal ends the text: try later occurrences until one does.
      while (at + t.size() != cell.size()) {
        if (k == 0) return false;
        at = cell.find(t, at + 1);
        if (at == std::string::npos) return false;
      }
    } else {
      start = at + t.size() + 1;  // one character at least before the next literal
      if (start > cell.size()) return false;
    }
  }
  return true;
}

}  // namespace sn::console
