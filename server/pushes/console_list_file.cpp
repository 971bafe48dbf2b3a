#include "server/pushes/console_list_file.h"

#include <algorithm>

#include "common/text/text_codec.h"

namespace sn::server {
namespace {

void AppendText(std::string& out, const std::string& utf8) {
  std::string bytes = Utf8ToCp1251(utf8);
  if (bytes.size() > 255) bytes.resize(255);
  out.push_back(static_cast<char>(static_cast<unsigned char>(bytes.size())));
  out += bytes;
}

bool TakeText(std::string_view& rest, std::string& text) {
  if (rest.empty()) return false;
  const size_t n = static_cast<unsigned char>(rest[0]);
  if (rest.size() < 1 + n) return false;
  text = Cp1251ToUtf8(rest.substr(1, n));
  rest.remove_prefix(1 + n);
  return true;
}

}  // namespace

std::string EncodeConsoleList(const std::vector<ConsoleEntry>& entries) {
  std::string out;
  for (const ConsoleEntry& e : entries) {
    AppendText(out, e.address);
    AppendText(out, e.userName);
  }
  return out;
}

std::optional<std::vector<ConsoleEntry>> DecodeConsoleList(std::string_view bytes) {
  std::vector<ConsoleEntry> entries;
  while (!bytes.empty()) {
    ConsoleEntry e;
    if (!TakeText(bytes, e.address) || !TakeText(bytes, e.userName)) return std::nullopt;
    // One entry per address: a repeated address keeps its first place and takes the later user.
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [&](const ConsoleEntry& x) { return x.address == e.address; });
    if (it != entries.end())
      it->userName = e.userName;
    else
      entries.push_back(std::move(e));
  }
  return entries;
}

}  // namespace sn::server
