#include "fake_data_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "common/protocol/call_requests.h"
#include "common/protocol/device_requests.h"
#include "common/protocol/live_and_watchdog.h"
#include "common/protocol/login_messages.h"
#include "common/protocol/message_codec.h"
#include "common/protocol/save_settings_request.h"
#include "common/protocol/user_requests.h"
#include "platform/tcp_stream.h"

namespace sn::test {

namespace {

// The fields of a request of fixed size, as the catalogue encodes them.
template <class M>
size_t FieldBytes() {
  return Encode(M{}).size();
}

}  // namespace

std::optional<size_t> DefaultRequestBytes(char letter) {
  switch (letter) {
    case LoginRequest::kLetter:
      return FieldBytes<LoginRequest>();
    case SaveSettingsRequest::kLetter:
      return FieldBytes<SaveSettingsRequest>();
    case SetDialModeRequest::kLetter:
      return FieldBytes<SetDialModeRequest>();
    case QueryCallsRequest::kLetter:
      return FieldBytes<QueryCallsRequest>();
    case ChangePasswordRequest::kLetter:
      return FieldBytes<ChangePasswordRequest>();
    case AddUserRequest::kLetter:
      return FieldBytes<AddUserRequest>();
    case DeleteUserRequest::kLetter:
      return FieldBytes<DeleteUserRequest>();
    case ChangeUserRequest::kLetter:
      return FieldBytes<ChangeUserRequest>();
    case DownloadRecordingRequest::kLetter:
      return FieldBytes<DownloadRecordingRequest>();
    case ConsoleLeaveRequest::kLetter:
      return FieldBytes<ConsoleLeaveRequest>();
    case SetIdlePatternRequest::kLetter:
      return FieldBytes<SetIdlePatternRequest>();
    case ListenRequest::kLetter:
      return FieldBytes<ListenRequest>();
    case SetCommentRequest::kLetter:
      return FieldBytes<SetCommentRequest>();
    case LearnIdlePatternRequest::kLetter:
      return FieldBytes<LearnIdlePatternRequest>();
    case RemoveDeviceRequest::kLetter:
      return FieldBytes<RemoveDeviceRequest>();
    case SetKeepFlagRequest::kLetter:
      return FieldBytes<SetKeepFlagRequest>();
    case StopListenRequest::kLetter:
      return FieldBytes<StopListenRequest>();
    case StatisticsRequest::kLetter:
      return FieldBytes<StatisticsRequest>();
    default:
      return std::nullopt;  // "n" and "o" carry counts: read until the console closes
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
