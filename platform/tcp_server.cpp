#include "platform/tcp_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace sn {
namespace {

using Steady = std::chrono::steady_clock;

// How often the acceptor looks for connections past their deadline at the latest.
constexpr TcpServer::Millis kDeadlineCheck{100};

std::string AddressText(const sockaddr_in& addr) {
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text);
  return text;
}

// Reads and drops what the peer still sends until it closes or `limit` passes.
void Drain(int fd, TcpServer::Millis limit) {
  const auto end = Steady::now() + limit;
  char buffer[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Steady::now());
    if (left.count() <= 0) return;
    pollfd p{fd, POLLIN, 0};
    const int r = ::poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n == 0) return;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return;
  }
}

}  // namespace

TcpServer::TcpServer(Options options, Handler handler)
    : options_(std::move(options)), handler_(std::move(handler)) {}

TcpServer::~TcpServer() {
  Stop();
}

void TcpServer::Start() {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(options_.port);
  if (::inet_pton(AF_INET, options_.address.c_str(), &addr.sin_addr) != 1)
    throw TcpError(TcpError::Kind::kFailed, "not an IPv4 address: " + options_.address);
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw TcpError(TcpError::Kind::kFailed, std::string("socket: ") + strerror(errno));
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  socklen_t len = sizeof addr;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    const int err = errno;
    ::close(fd);
    throw TcpError(TcpError::Kind::kFailed, "cannot listen on " + options_.address + ":" +
                                                std::to_string(options_.port) + ": " +
                                                strerror(err));
  }
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd_ < 0) {
    ::close(fd);
    throw TcpError(TcpError::Kind::kFailed, std::string("eventfd: ") + strerror(errno));
  }
  listenFd_ = fd;
  port_ = ntohs(addr.sin_port);
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

void TcpServer::Stop() {
  {
    std::lock_guard lock(mu_);
    if (stopping_) return;
    stopping_ = true;
  }
  if (acceptor_.joinable()) {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t w = ::write(wakeFd_, &one, sizeof one);
    acceptor_.join();
  }
  if (listenFd_ >= 0) ::close(listenFd_);
  if (wakeFd_ >= 0) ::close(wakeFd_);
  listenFd_ = wakeFd_ = -1;
  std::unique_lock lock(mu_);
  for (auto& [id, a] : active_) ::shutdown(a.fd, SHUT_RDWR);
  idle_.wait(lock, [this] { return active_.empty(); });
}

size_t TcpServer::activeConnections() {
  std::lock_guard lock(mu_);
  return active_.size();
}

void TcpServer::KeepOpen(const TcpStream& connection) {
  std::lock_guard lock(mu_);
  for (auto& [id, a] : active_)
    if (a.fd == connection.fd()) a.deadline = Steady::time_point::max();
}

void TcpServer::AcceptLoop() {
  for (;;) {
    pollfd p[2] = {{listenFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    const int r = ::poll(p, 2, static_cast<int>(kDeadlineCheck.count()));
    ShutDownExpired();
    if (r < 0 && errno != EINTR) return;
    if (p[1].revents != 0) return;
    if (r <= 0 || (p[0].revents & POLLIN) == 0) continue;

    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    const int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
    if (fd < 0) continue;
    const std::string address = AddressText(peer);
    uint64_t id = 0;
    {
      std::lock_guard lock(mu_);
      size_t& fromPeer = perPeer_[address];
      if (stopping_ || active_.size() >= options_.maxConnections ||
          fromPeer >= options_.maxPerPeer) {
        if (fromPeer == 0) perPeer_.erase(address);
        ::close(fd);  // no room: refused at once rather than queued behind the others
        continue;
      }
      ++fromPeer;
      id = nextId_++;
      active_[id] = Active{fd, address, Steady::now() + options_.deadline};
    }
    std::thread([this, id, fd] { Serve(id, fd); }).detach();
  }
}

void TcpServer::ShutDownExpired() {
  const auto now = Steady::now();
  std::lock_guard lock(mu_);
  for (auto& [id, a] : active_) {
    if (a.deadline <= now) {
      ::shutdown(a.fd, SHUT_RDWR);  // wakes a blocked read or write of the handler
      a.deadline = Steady::time_point::max();
    }
  }
}

void TcpServer::Serve(uint64_t id, int fd) {
  TcpStream stream(fd);
  stream.SetReadTimeout(options_.readTimeout);
  stream.SetWriteTimeout(options_.writeTimeout);
  try {
    handler_(stream);
  } catch (...) {
    // One connection's failure ends only that connection.
  }
  ::shutdown(fd, SHUT_WR);
  Drain(fd, options_.drain);
  std::lock_guard lock(mu_);
  // Unregistered under the lock before the close, so the acceptor never shuts down a
  // descriptor number that has been reused.
  const auto it = active_.find(id);
  const std::string peer = it->second.peer;
  active_.erase(it);
  if (--perPeer_[peer] == 0) perPeer_.erase(peer);
  stream.Close();
  idle_.notify_all();
}

}  // namespace sn
