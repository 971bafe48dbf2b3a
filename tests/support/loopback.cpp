#include "support/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace sn::test {
namespace {

// A listening socket on 127.0.0.1 with a port chosen by the system.
int Listen(uint16_t& port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fd);
    throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  port = ntohs(addr.sin_port);
  return fd;
}

}  // namespace

std::pair<TcpStream, TcpStream> LoopbackPair() {
  uint16_t port = 0;
  const int listener = Listen(port);
  TcpStream client = TcpStream::Connect("127.0.0.1", port, std::chrono::milliseconds(2000));
  const int accepted = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  ::close(listener);
  if (accepted < 0) throw std::runtime_error("accept failed");
  return {std::move(client), TcpStream(accepted)};
}

uint16_t UnusedLoopbackPort() {
  uint16_t port = 0;
  ::close(Listen(port));
  return port;
}

TcpStream ConnectFrom(const std::string& local, uint16_t port, std::chrono::milliseconds timeout) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  TcpStream stream(fd);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  ::inet_pton(AF_INET, local.c_str(), &from.sin_addr);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0)
    throw std::runtime_error("cannot bind " + local);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval tv{static_cast<time_t>(timeout.count() / 1000),
             static_cast<suseconds_t>(timeout.count() % 1000 * 1000)};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
    throw TcpError(TcpError::Kind::kFailed, "connect from " + local + " failed");
  return stream;
}

uint16_t UnusedPortOn(const std::vector<std::string>& addresses) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    const uint16_t port = UnusedLoopbackPort();
    bool free = true;
    for (const std::string& a : addresses) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      addr.sin_port = htons(port);
      ::inet_pton(AF_INET, a.c_str(), &addr.sin_addr);
      free = free && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
      ::close(fd);
    }
    if (free) return port;
  }
  throw std::runtime_error("no port free on every address");
}

std::string ReadToEnd(TcpStream& stream, std::chrono::milliseconds limit) {
  stream.SetReadTimeout(limit);
  std::string got;
  char c = 0;
  try {
    for (;;) {
      stream.ReadExactly(&c, 1);
      got.push_back(c);
    }
  } catch (const TcpError&) {
  }
  return got;
}

std::string Exchange(const std::string& from, uint16_t port, const std::string& bytes,
                     std::chrono::milliseconds limit) {
  TcpStream s = ConnectFrom(from, port);
  s.WriteAll(bytes.data(), bytes.size());
  return ReadToEnd(s, limit);
}

}  // namespace sn::test
