#include "server/cti_line_table.h"

namespace sn::server {
namespace {

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<LineCall> FindLineCall(const CtiLineTable& table, std::string_view lineName) {
  const std::string_view name = Trimmed(lineName);
  for (auto row = table.rbegin(); row != table.rend(); ++row) {
    std::string_view party = row->line;
    if (party.size() > 2) party = Trimmed(party.substr(2));
    if (party != name) continue;
    return LineCall{row->number, row->extension, row->direction};
  }
  return std::nullopt;
}

}  // namespace sn::server
