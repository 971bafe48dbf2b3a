#include "server/cti/cti_line_table.h"

#include <algorithm>

#include "common/text/trimmed.h"

namespace sn::server {
namespace {

// Trimmed of blanks and control characters at both ends, as the console's names are.
std::string Trim(std::string_view text) {
  return Trimmed(text, kCodesUpToBlank);
}

std::string TableExtension(const CtiLineCall& call) {
  if (call.numericExtension) {
    if (const std::optional<int> n = ReadInteger(call.extension); n && *n != 0)
      return std::to_string(*n);
  }
  return call.extension;
}

}  // namespace

void CtiLineTable::Expire() {
  const auto limit = clock_.Monotonic() - CtiLegBook::kExpiry;
  std::erase_if(rows_, [&](const CtiLineRow& r) { return r.touched < limit; });
}

bool CtiLineTable::Notify(const CtiLineCall& call) {
  Expire();
  const auto now = clock_.Monotonic();
  const std::string extension = TableExtension(call);
  const uint8_t direction = call.incoming ? 1 : 0;
  bool known = false;
  for (CtiLineRow& row : rows_) {
    if (row.line != call.line) continue;
    row.extension = extension;
    row.number = call.number;
    row.direction = direction;
    row.touched = now;
    known = true;
  }
  const bool extensionLine = !call.line.empty() && call.line[0] == 'E';
  if (extensionLine && !known && call.line.size() > 3) {
    // An extension already shown in a trunk's row is not shown again as a line of its own.
    if (const std::optional<int> own = ReadInteger(std::string_view(call.line).substr(3))) {
      const std::string ownNumber = std::to_string(*own);
      known = std::any_of(rows_.begin(), rows_.end(),
                          [&](const CtiLineRow& r) { return r.extension == ownNumber; });
    }
  }
  if (known) return !extensionLine;
  if (rows_.size() >= kRowLimit) {
    rows_.erase(std::min_element(rows_.begin(), rows_.end(), [](const auto& a, const auto& b) {
      return a.touched < b.touched;
    }));
  }
  rows_.push_back({call.line, extension, call.number, direction, now});
  return true;
}

void CtiLineTable::Remove(const std::string& party) {
  Expire();
  auto it = std::find_if(rows_.begin(), rows_.end(),
                         [&](const CtiLineRow& r) { return r.line == party; });
  if (it != rows_.end()) rows_.erase(it);
}

std::optional<LineCall> CtiLineTable::CallOfLine(std::string_view lineName) const {
  const std::string name = Trim(lineName);
  const auto limit = clock_.Monotonic() - CtiLegBook::kExpiry;
  for (auto it = rows_.rbegin(); it != rows_.rend(); ++it) {
    if (it->touched < limit) continue;
    const std::string key =
        it->line.size() <= 2 ? it->line : Trim(std::string_view(it->line).substr(2));
    if (key == name) return LineCall{it->number, it->extension, it->direction};
  }
  return std::nullopt;
}

LineCallInfoPush LineCallPushOf(const CtiLineCall& call) {
  return {CtiTrunkName(call.line), call.number, call.extension, call.incoming};
}

}  // namespace sn::server
