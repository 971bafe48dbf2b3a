#include "console/session/local_host.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

namespace sn::console {

LocalHostAddress GetLocalHostAddress() {
  LocalHostAddress result;
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return result;
  result.hostName = name;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  if (::getaddrinfo(name, nullptr, &hints, &found) != 0 || found == nullptr) return result;
  char text[INET_ADDRSTRLEN] = {};
  const auto* in = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr) result.address = text;
  ::freeaddrinfo(found);
  return result;
}

bool IsLocalHost(const std::string& name) {
  if (name == "localhost" || name == "127.0.0.1") return true;
  const LocalHostAddress local = GetLocalHostAddress();
  return name == local.hostName || (!local.address.empty() && name == local.address);
}

}  // namespace sn::console
