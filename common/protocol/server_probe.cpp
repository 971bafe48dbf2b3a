#include "common/protocol/server_probe.h"

#include <cstdlib>
#include <string_view>

namespace sn {

uint16_t PortFromEnvironment(const char* variable, uint16_t fallback) {
  const char* text = std::getenv(variable);
  if (text == nullptr) return fallback;
  const std::string_view s(text);
  if (s.empty() || s.size() > 5) return fallback;
  uint32_t port = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return fallback;
    port = port * 10 + static_cast<uint32_t>(c - '0');
  }
  return port >= 1 && port <= 65535 ? static_cast<uint16_t>(port) : fallback;
}

uint16_t DataServerPort() {
  return PortFromEnvironment(kDataServerPortVariable, kDataServerPort);
}

uint16_t ConsolePort() {
  return PortFromEnvironment(kConsolePortVariable, kConsolePort);
}

}  // namespace sn
