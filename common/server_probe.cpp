#include "common/server_probe.h"

#include <cstdlib>
#include <string_view>

namespace sn {

uint16_t DataServerPort() {
  const char* text = std::getenv(kDataServerPortVariable);
  if (text == nullptr) return kDataServerPort;
  const std::string_view s(text);
  if (s.empty() || s.size() > 5) return kDataServerPort;
  uint32_t port = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return kDataServerPort;
    port = port * 10 + static_cast<uint32_t>(c - '0');
  }
  return port >= 1 && port <= 65535 ? static_cast<uint16_t>(port) : kDataServerPort;
}

}  // namespace sn
