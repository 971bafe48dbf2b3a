#include "platform/tcp_stream.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace sn {
namespace {

using Steady = std::chrono::steady_clock;

[[noreturn]] void ThrowErrno(const std::string& what, int err) {
  throw TcpError(TcpError::Kind::kFailed, what + ": " + std::strerror(err));
}

// Milliseconds left until `deadline`, never negative.
int RemainingMs(Steady::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits until fd is ready for `events` or the deadline passes; false on time-out.
bool WaitFor(int fd, short events, Steady::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    int r = ::poll(&p, 1, RemainingMs(deadline));
    if (r > 0) return true;
    if (r == 0) return false;
    if (errno != EINTR) ThrowErrno("poll", errno);
  }
}

void SetNonBlocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL, 0);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) ThrowErrno("fcntl", errno);
}

}  // namespace

TcpStream::TcpStream(int fd) : fd_(fd) {}

TcpStream::TcpStream(int fd, std::string pending) : fd_(fd), pending_(std::move(pending)) {}

TcpStream::~TcpStream() {
  Close();
}

TcpStream::TcpStream(TcpStream&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      pending_(std::move(other.pending_)),
      readTimeout_(other.readTimeout_),
      writeTimeout_(other.writeTimeout_) {}

TcpStream& TcpStream::operator=(TcpStream&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    pending_ = std::move(other.pending_);
    readTimeout_ = other.readTimeout_;
    writeTimeout_ = other.writeTimeout_;
  }
  return *this;
}

TcpStream TcpStream::Connect(const std::string& host, uint16_t port, Millis timeout) {
  const auto deadline = Steady::now() + timeout;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  int gai = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  if (gai != 0)
    throw TcpError(TcpError::Kind::kFailed, "cannot resolve " + host + ": " + gai_strerror(gai));

  std::string lastError = "no address for " + host;
  TcpError::Kind lastKind = TcpError::Kind::kFailed;
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      lastError = std::string("socket: ") + std::strerror(errno);
      continue;
    }
    TcpStream stream(fd);
    try {
      SetNonBlocking(fd);
    } catch (const TcpError& e) {
      lastError = e.what();
      continue;
    }
    int r = ::connect(fd, a->ai_addr, a->ai_addrlen);
    if (r != 0 && errno != EINPROGRESS) {
      lastError = "connect: " + std::string(std::strerror(errno));
      continue;
    }
    if (r != 0) {
      if (!WaitFor(fd, POLLOUT, deadline)) {
        lastError = "connect to " + host + ":" + service + " timed out";
        lastKind = TcpError::Kind::kTimeout;
        continue;
      }
      int err = 0;
      socklen_t len = sizeof err;
      ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
      if (err != 0) {
        lastError = "connect: " + std::string(std::strerror(err));
        continue;
      }
    }
    ::freeaddrinfo(found);
    return stream;
  }
  ::freeaddrinfo(found);
  throw TcpError(lastKind, lastError);
}

void TcpStream::ReadExactly(void* buffer, size_t n) {
  if (fd_ < 0) throw TcpError(TcpError::Kind::kClosed, "read on a closed connection");
  auto* out = static_cast<char*>(buffer);
  size_t got = std::min(n, pending_.size());
  std::memcpy(out, pending_.data(), got);
  pending_.erase(0, got);
  auto deadline = Steady::now() + readTimeout_;
  while (got < n) {
    ssize_t r = ::recv(fd_, out + got, n - got, MSG_DONTWAIT);
    if (r > 0) {
      got += static_cast<size_t>(r);
      deadline = Steady::now() + readTimeout_;
      continue;
    }
    if (r == 0)
      throw TcpError(TcpError::Kind::kClosed, "connection closed after " + std::to_string(got) +
                                                  " of " + std::to_string(n) + " bytes");
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) ThrowErrno("recv", errno);
    if (!WaitFor(fd_, POLLIN, deadline))
      throw TcpError(TcpError::Kind::kTimeout, "read timed out after " + std::to_string(got) +
                                                   " of " + std::to_string(n) + " bytes");
  }
}

void TcpStream::WriteAll(const void* buffer, size_t n) {
  if (fd_ < 0) throw TcpError(TcpError::Kind::kClosed, "write on a closed connection");
  const auto* in = static_cast<const char*>(buffer);
  auto deadline = Steady::now() + writeTimeout_;
  size_t sent = 0;
  while (sent < n) {
    ssize_t r = ::send(fd_, in + sent, n - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (r >= 0) {
      sent += static_cast<size_t>(r);
      if (r > 0) deadline = Steady::now() + writeTimeout_;
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EPIPE || errno == ECONNRESET)
      throw TcpError(TcpError::Kind::kClosed, "connection closed by the peer");
    if (errno != EAGAIN && errno != EWOULDBLOCK) ThrowErrno("send", errno);
    if (!WaitFor(fd_, POLLOUT, deadline))
      throw TcpError(TcpError::Kind::kTimeout, "write timed out after " + std::to_string(sent) +
                                                   " of " + std::to_string(n) + " bytes");
  }
}

std::string TcpStream::PeerAddress() const {
  if (fd_ < 0) return {};
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return {};
  char text[INET6_ADDRSTRLEN] = {};
  const void* where = nullptr;
  if (addr.ss_family == AF_INET)
    where = &reinterpret_cast<sockaddr_in*>(&addr)->sin_addr;
  else if (addr.ss_family == AF_INET6)
    where = &reinterpret_cast<sockaddr_in6*>(&addr)->sin6_addr;
  if (where == nullptr || ::inet_ntop(addr.ss_family, where, text, sizeof text) == nullptr)
    return {};
  return text;
}

bool TcpStream::PeerHungUp() const {
  if (fd_ < 0 || !pending_.empty()) return true;
  pollfd p{fd_, POLLIN | POLLRDHUP, 0};
  if (::poll(&p, 1, 0) < 0) return errno != EINTR;
  return p.revents != 0;
}

bool TcpStream::WaitReadable(Millis t) const {
  if (fd_ < 0 || !pending_.empty()) return true;
  return WaitFor(fd_, POLLIN | POLLRDHUP, Steady::now() + t);
}

void TcpStream::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

}  // namespace sn
