#include "fake_console.h"

namespace sn::test {

TcpServer::Options ConsoleListenerOptions(const std::string& address, uint16_t port) {
  TcpServer::Options o;
  o.address = address;
  o.port = port;
  o.readTimeout = std::chrono::milliseconds(20000);
  o.maxPerPeer = 64;
  return o;
}

FakeConsole::FakeConsole(const std::string& address, uint16_t port, size_t pushSize, Kind kind)
    : pushSize_(pushSize),
      kind_(kind),
      server_(ConsoleListenerOptions(address, port), [this](TcpStream& c) {
        char b = 0;
        if (kind_ == Kind::kNeverReads) {
          std::unique_lock lock(mu_);
          stop_.wait(lock, [this] { return stopping_; });
          return;
        }
        std::string push(pushSize_, '\0');
        if (kind_ == Kind::kAcknowledges) {
          c.ReadExactly(push.data(), push.size());
          {
            std::lock_guard lock(mu_);
            received_.push_back(push);
          }
          c.WriteAll("1", 1);
          return;
        }
        // Dead: holds the connection until the server gives up on it.
        for (;;) c.ReadExactly(&b, 1);
      }) {
  server_.Start();
}

FakeConsole::~FakeConsole() {
  std::lock_guard lock(mu_);
  stopping_ = true;
  stop_.notify_all();
}

std::vector<std::string> FakeConsole::Received() {
  std::lock_guard lock(mu_);
  return received_;
}

size_t FakeConsole::Count() {
  std::lock_guard lock(mu_);
  return received_.size();
}

}  // namespace sn::test
