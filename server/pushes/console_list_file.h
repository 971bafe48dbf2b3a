#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sn::server {

// One registered console: its peer address (dotted IPv4) and the user it logged in with.
struct ConsoleEntry {
  std::string address;
  std::string userName;
  bool operator==(const ConsoleEntry&) const = default;
};

// "ondata": the entries in list order, each a length byte and that many Windows-1251 bytes
// of the address, then a length byte and the user name's bytes; no header, no terminator.
constexpr const char* kConsoleListFileName = "ondata";

// Texts longer than 255 bytes are cut at 255 (an address has at most 15 bytes and a user name
// at most 100, the login's width).
std::string EncodeConsoleList(const std::vector<ConsoleEntry>& entries);

// nullopt when the bytes end inside an entry: a cut file restores nothing.
std::optional<std::vector<ConsoleEntry>> DecodeConsoleList(std::string_view bytes);

}  // namespace sn::server
