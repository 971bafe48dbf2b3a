#pragma once
#include <string>

namespace sn::console {

// This computer's host name and its first IPv4 address ("" when it does not resolve).
struct LocalHostAddress {
  std::string hostName;
  std::string address;
};
LocalHostAddress GetLocalHostAddress();

// The console runs on the server's machine: "localhost", "127.0.0.1", this computer's name or
// its first address, compared exactly.
bool IsLocalHost(const std::string& name);

}  // namespace sn::console
