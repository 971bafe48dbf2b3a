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

}  // namespace sn::test
