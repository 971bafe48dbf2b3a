#include "fake_data_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "platform/tcp_stream.h"

namespace sn::test {

std::optional<size_t> DefaultRequestBytes(char letter) {
  switch (letter) {
    case 'a':
      return 200;  // name, password
    case 'j':
    case 's':
      return 0;  // leave, stop listening
    case 'c':
      return 33;  // serial, port, mode
    case 'd':
      return 4 * 30 + 1 + 500 + 1 + 500;
    case 'e':
      return 200;
    case 'g':
      return 100;
    case 'i':
      return 60;  // line, date and time
    case 'k':
      return 40;
    case 'l':
    case 'p':
    case 'q':
      return 30;
    case 'm':
      return 190;
    case 'r':
      return 61;
    case 'w':
      return 50;
    case 'z':
      return 61;
    default:
      return std::nullopt;
  }
}

FakeDataServer::FakeDataServer() {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listener_, 16) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
      ::pipe2(wake_, O_CLOEXEC) != 0)
    throw std::runtime_error("the fake data server cannot listen on 127.0.0.1");
  port_ = ntohs(addr.sin_port);
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

FakeDataServer::~FakeDataServer() {
  Stop();
}

void FakeDataServer::On(char letter, Script script) {
  std::lock_guard lock(mu_);
  scripts_[letter] = std::move(script);
}

void FakeDataServer::Reply(char letter, std::string reply) {
  On(letter, Script{DefaultRequestBytes(letter), std::move(reply), false});
}

void FakeDataServer::Silent(char letter) {
  On(letter, Script{DefaultRequestBytes(letter), {}, true});
}

std::vector<FakeDataServer::Request> FakeDataServer::Requests() const {
  std::lock_guard lock(mu_);
  return requests_;
}

std::vector<FakeDataServer::Request> FakeDataServer::RequestsOf(char letter) const {
  std::vector<Request> found;
  for (auto& r : Requests())
    if (r.letter == letter) found.push_back(r);
  return found;
}

bool FakeDataServer::WaitForRequests(char letter, size_t count,
                                     std::chrono::milliseconds bound) const {
  std::unique_lock lock(mu_);
  return changed_.wait_for(lock, bound, [&] {
    size_t n = 0;
    for (auto& r : requests_) n += r.letter == letter;
    return n >= count;
  });
}

void FakeDataServer::Stop() {
  {
    std::lock_guard lock(mu_);
    if (stopping_) return;
    stopping_ = true;
    for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
  }
  const char byte = 1;
  [[maybe_unused]] auto n = ::write(wake_[1], &byte, 1);
  if (acceptor_.joinable()) acceptor_.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(mu_);
    workers.swap(workers_);
  }
  for (auto& t : workers) t.join();
  for (int fd : {listener_, wake_[0], wake_[1]})
    if (fd >= 0) ::close(fd);
}

void FakeDataServer::AcceptLoop() {
  for (;;) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents != 0) return;
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard lock(mu_);
    if (stopping_) {
      ::close(fd);
      return;
    }
    open_.push_back(fd);
    workers_.emplace_back([this, fd] { Serve(fd); });
  }
}

void FakeDataServer::Serve(int fd) {
  TcpStream connection(fd);
  connection.SetReadTimeout(std::chrono::seconds(10));
  Request request;
  Script script;
  try {
    char command[2];
    connection.ReadExactly(command, 2);
    request.letter = command[0];
    request.bytes.assign(command, 2);
    {
      std::lock_guard lock(mu_);
      auto it = scripts_.find(request.letter);
      script = it != scripts_.end() ? it->second
                                    : Script{DefaultRequestBytes(request.letter), {}, false};
    }
    if (script.requestBytes) {
      std::string body(*script.requestBytes, '\0');
      if (!body.empty()) connection.ReadExactly(body.data(), body.size());
      request.bytes += body;
    } else {
      char c;
      try {
        for (;;) {
          connection.ReadExactly(&c, 1);
          request.bytes.push_back(c);
        }
      } catch (const TcpError& e) {
        if (e.kind() != TcpError::Kind::kClosed) throw;
      }
    }
  } catch (const TcpError&) {
    // A request cut short is recorded as far as it came.
  }
  {
    std::lock_guard lock(mu_);
    requests_.push_back(request);
  }
  changed_.notify_all();
  try {
    if (!script.silent && !script.reply.empty())
      connection.WriteAll(script.reply.data(), script.reply.size());
    if (script.silent) {
      char c;
      connection.SetReadTimeout(std::chrono::minutes(10));
      connection.ReadExactly(&c, 1);  // until the console or Stop closes it
    }
  } catch (const TcpError&) {
  }
  std::lock_guard lock(mu_);
  std::erase(open_, fd);
}

}  // namespace sn::test
