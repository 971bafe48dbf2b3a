#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sn::test {

// Stream bytes written from the recorders' frame layouts, for reader tests.

// A VB frame: 0xFE, the state byte, then 256 cycles of one sample per active line, the
// highest line first; `sample(cycle, line)` must not give 0xFE.
inline std::string VbFrame(uint8_t state, const std::function<uint8_t(int cycle, int line)>& sample,
                           int cycles = 256) {
  std::string f = {'\xFE', static_cast<char>(state)};
  for (int j = 0; j < cycles; ++j)
    for (int line = 4; line >= 1; --line)
      if (state & (1 << (line - 1))) f += static_cast<char>(sample(j, line));
  return f;
}

// VC row frames for one sample period, rows in `order` (1..4): 0xFF, row - 1, then the row's
// lines 2r-1 and 2r, each `pair(line)` (A, B); neither byte may be 0xFF.
inline std::string VcPeriod(const std::function<std::pair<uint8_t, uint8_t>(int line)>& pair,
                            const std::vector<int>& order = {1, 2, 3, 4}) {
  std::string s;
  for (int row : order) {
    s += '\xFF';
    s += static_cast<char>(row - 1);
    for (int line = 2 * row - 1; line <= 2 * row; ++line) {
      const auto [a, b] = pair(line);
      s += static_cast<char>(a);
      s += static_cast<char>(b);
    }
  }
  return s;
}

// `stream` cut into pieces of the given sizes in turn (the last piece may be shorter).
inline std::vector<std::string> Cut(const std::string& stream, const std::vector<size_t>& sizes) {
  std::vector<std::string> pieces;
  size_t at = 0;
  for (size_t i = 0; at < stream.size(); ++i) {
    const size_t n = sizes[i % sizes.size()];
    pieces.push_back(stream.substr(at, n));
    at += n;
  }
  return pieces;
}

}  // namespace sn::test
