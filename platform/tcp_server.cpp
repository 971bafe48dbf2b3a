#include "platform/tcp_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace sn {
namespace {

using Steady = std::chrono::steady_clock;

// How often the loop looks for paces and deadlines that ran out, at the latest.
constexpr int kTickMs = 50;
constexpr int kListenBacklog = 512;

std::string AddressText(const sockaddr_in& addr) {
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text);
  return text;
}

Steady::time_point After(Steady::time_point from, TcpServer::Millis span) {
  if (span == TcpServer::kNoDeadline) return Steady::time_point::max();
  return from + span;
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

void Wake(int fd) {
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t w = ::write(fd, &one, sizeof one);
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
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) throw TcpError(TcpError::Kind::kFailed, std::string("socket: ") + strerror(errno));
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  socklen_t len = sizeof addr;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(fd, kListenBacklog) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    const int err = errno;
    ::close(fd);
    throw TcpError(TcpError::Kind::kFailed, "cannot listen on " + options_.address + ":" +
                                                std::to_string(options_.port) + ": " +
                                                strerror(err));
  }
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  epollFd_ = ::epoll_create1(EPOLL_CLOEXEC);
  if (wakeFd_ < 0 || epollFd_ < 0) {
    const int err = errno;
    ::close(fd);
    if (wakeFd_ >= 0) ::close(wakeFd_);
    if (epollFd_ >= 0) ::close(epollFd_);
    wakeFd_ = epollFd_ = -1;
    throw TcpError(TcpError::Kind::kFailed, std::string("event loop: ") + strerror(err));
  }
  epoll_event e{};
  e.events = EPOLLIN;
  e.data.fd = fd;
  ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &e);
  e.data.fd = wakeFd_;
  ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &e);
  listenFd_ = fd;
  port_ = ntohs(addr.sin_port);
  loop_ = std::thread([this] { Loop(); });
}

void TcpServer::Stop() {
  {
    std::lock_guard lock(mu_);
    if (stopping_) return;
    stopping_ = true;
  }
  if (loop_.joinable()) {
    Wake(wakeFd_);
    loop_.join();  // the loop closes what it held
  }
  if (listenFd_ >= 0) ::close(listenFd_);
  if (epollFd_ >= 0) ::close(epollFd_);
  listenFd_ = epollFd_ = -1;
  std::unique_lock lock(mu_);
  for (auto& [id, a] : active_) ::shutdown(a.fd, SHUT_RDWR);
  idle_.wait(lock, [this] { return active_.empty(); });
  // Only now: a finishing handler wakes the loop through it under the lock.
  if (wakeFd_ >= 0) ::close(wakeFd_);
  wakeFd_ = -1;
}

size_t TcpServer::activeConnections() {
  std::lock_guard lock(mu_);
  return active_.size() + waitingCount_.load();
}

size_t TcpServer::runningHandlers() {
  std::lock_guard lock(mu_);
  return active_.size();
}

void TcpServer::KeepOpen(const TcpStream& connection) {
  std::lock_guard lock(mu_);
  for (auto& [id, a] : active_)
    if (a.fd == connection.fd()) a.deadline = Steady::time_point::max();
}

void TcpServer::Loop() {
  epoll_event events[64];
  for (;;) {
    const int n = ::epoll_wait(epollFd_, events, 64, kTickMs);
    if (n < 0 && errno != EINTR) break;
    for (int i = 0; i < n; ++i) {
      const int fd = events[i].data.fd;
      if (fd == wakeFd_) {
        uint64_t count = 0;
        [[maybe_unused]] ssize_t r = ::read(wakeFd_, &count, sizeof count);
      } else if (fd == listenFd_) {
        AcceptAll();
      } else {
        ReadHead(fd);
      }
    }
    {
      std::lock_guard lock(mu_);
      if (stopping_) break;
    }
    ExpireWaiting();
    ShutDownExpired();
    StartQueued();
    ListenFor(waiting_.size() < options_.maxWaiting);
  }
  for (auto& [fd, w] : waiting_) ::close(fd);
  waiting_.clear();
  waitingPerPeer_.clear();
  queue_.clear();
  waitingCount_ = 0;
}

// Stops taking connections off the backlog while the loop holds its most, so they wait there.
void TcpServer::ListenFor(bool accepting) {
  if (accepting == accepting_) return;
  accepting_ = accepting;
  epoll_event e{};
  e.events = accepting ? static_cast<uint32_t>(EPOLLIN) : 0u;
  e.data.fd = listenFd_;
  ::epoll_ctl(epollFd_, EPOLL_CTL_MOD, listenFd_, &e);
}

void TcpServer::AcceptAll() {
  while (waiting_.size() < options_.maxWaiting) {
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    const int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&peer), &len,
                             SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    const std::string address = AddressText(peer);
    size_t& fromPeer = waitingPerPeer_[address];
    if (fromPeer >= options_.maxWaitingPerPeer) {
      ::close(fd);  // one address must not fill the room every other one waits in
      continue;
    }
    ++fromPeer;
    const auto now = Steady::now();
    Waiting& w = waiting_[fd];
    w = Waiting{address, {}, options_.headBytes, now, now + options_.headFirst};
    waitingCount_ = waiting_.size();
    if (options_.headBytes == 0) {
      Classify(w);
      MakeReady(fd, w);
      continue;
    }
    epoll_event e{};
    e.events = EPOLLIN | EPOLLRDHUP;
    e.data.fd = fd;
    ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &e);
  }
}

void TcpServer::ReadHead(int fd) {
  const auto it = waiting_.find(fd);
  if (it == waiting_.end()) return;
  Waiting& w = it->second;
  char buffer[4096];
  const size_t want = std::min(sizeof buffer, w.headSize - w.head.size());
  const ssize_t r = ::recv(fd, buffer, want, MSG_DONTWAIT);
  if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
  if (r <= 0) {
    Drop(fd);  // closed or failed before its head came: nothing to serve
    return;
  }
  w.head.append(buffer, static_cast<size_t>(r));
  w.expires = Steady::now() + options_.headGap;
  if (w.head.size() < w.headSize) return;
  if (w.head.size() == options_.headBytes) {
    Classify(w);
    w.headSize += w.policy.moreHead;
    if (w.head.size() < w.headSize) return;  // its fixed fields come next, at the same pace
  }
  ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, fd, nullptr);
  MakeReady(fd, w);
}

void TcpServer::Classify(Waiting& w) {
  w.policy = Policy{options_.readTimeout, options_.writeTimeout, options_.deadline, false};
  if (!options_.classify) return;
  try {
    w.policy = options_.classify(w.head, w.peer);
  } catch (...) {
    // A classifier that fails leaves the defaults.
  }
}

void TcpServer::MakeReady(int fd, Waiting& w) {
  w.ready = true;
  queue_.push_back(fd);
}

void TcpServer::Drop(int fd) {
  const auto it = waiting_.find(fd);
  if (it == waiting_.end()) return;
  if (!it->second.ready) ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, fd, nullptr);
  if (--waitingPerPeer_[it->second.peer] == 0) waitingPerPeer_.erase(it->second.peer);
  waiting_.erase(it);
  waitingCount_ = waiting_.size();
  ::close(fd);
}

void TcpServer::ExpireWaiting() {
  const auto now = Steady::now();
  std::vector<int> late;
  for (const auto& [fd, w] : waiting_)
    if (!w.ready && w.expires <= now) late.push_back(fd);
  for (const int fd : late) Drop(fd);  // too slow with its head: a dead or idle peer
}

void TcpServer::StartQueued() {
  for (auto at = queue_.begin(); at != queue_.end();) {
    const int fd = *at;
    const auto it = waiting_.find(fd);
    Waiting& w = it->second;
    uint64_t id = 0;
    {
      std::lock_guard lock(mu_);
      const size_t room = w.policy.reserved
                              ? options_.maxConnections
                              : options_.maxConnections -
                                    std::min(options_.reservedConnections, options_.maxConnections);
      const auto peer = perPeer_.find(w.peer);
      const size_t fromPeer = peer == perPeer_.end() ? 0 : peer->second;
      if (active_.size() >= room || (!w.policy.reserved && fromPeer >= options_.maxPerPeer)) {
        ++at;  // waits; a later one of another peer may still go
        continue;
      }
      ++perPeer_[w.peer];
      id = nextId_++;
      active_[id] = Active{fd, w.peer, After(w.accepted, w.policy.deadline), w.policy.reserved};
    }
    std::string head = std::move(w.head);
    const Policy policy = w.policy;
    if (--waitingPerPeer_[w.peer] == 0) waitingPerPeer_.erase(w.peer);
    waiting_.erase(it);
    waitingCount_ = waiting_.size();
    at = queue_.erase(at);
    // Handlers block on their socket between waits; TcpStream does its own polling.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL, 0) & ~O_NONBLOCK);
    std::thread([this, id, fd, head = std::move(head), policy]() mutable {
      Serve(id, fd, std::move(head), policy);
    }).detach();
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

void TcpServer::Serve(uint64_t id, int fd, std::string head, Policy policy) {
  TcpStream stream(fd, std::move(head));
  stream.SetReadTimeout(policy.readTimeout);
  stream.SetWriteTimeout(policy.writeTimeout);
  try {
    handler_(stream);
  } catch (...) {
    // One connection's failure ends only that connection.
  }
  ::shutdown(fd, SHUT_WR);
  Drain(fd, options_.drain);
  std::lock_guard lock(mu_);
  // Unregistered under the lock before the close, so the loop never shuts down a descriptor
  // number that has been reused.
  const auto it = active_.find(id);
  const std::string peer = it->second.peer;
  active_.erase(it);
  if (--perPeer_[peer] == 0) perPeer_.erase(peer);
  stream.Close();
  if (!stopping_) Wake(wakeFd_);  // a slot is free: the loop may start a waiting one
  idle_.notify_all();
}

}  // namespace sn
