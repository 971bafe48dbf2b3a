#pragma once
#include <chrono>
#include <cstdint>
#include <string>

#include "common/protocol/call_requests.h"
#include "common/protocol/message_codec.h"
#include "platform/tcp_stream.h"

namespace sn::console {

// Where the console's requests go: the data server of the session, one connection each.
struct ServerAddress {
  std::string host;
  uint16_t port = 5517;
  std::chrono::milliseconds connectTimeout{3000};
  std::chrono::milliseconds readTimeout{4000};
};

// Sends a request that gets no answer and closes. Throws TcpError on failure.
template <class M>
void SendRequest(const ServerAddress& to, const M& request) {
  TcpStream connection = TcpStream::Connect(to.host, to.port, to.connectTimeout);
  connection.SetReadTimeout(to.readTimeout);
  connection.SetWriteTimeout(to.readTimeout);
  Send(connection, request);
}

// Sends a request and reads its reply within the read time-out. Throws TcpError on a
// failed connection, std::runtime_error on a reply it cannot read or longer than `limit`.
template <class Reply, class M>
Reply AskServer(const ServerAddress& to, const M& request, size_t limit = kMaxMessageBytes) {
  TcpStream connection = TcpStream::Connect(to.host, to.port, to.connectTimeout);
  connection.SetReadTimeout(to.readTimeout);
  connection.SetWriteTimeout(to.readTimeout);
  Send(connection, request);
  Decoded<Reply> reply = Receive<Reply>(connection, limit);
  if (!reply.ok()) throw std::runtime_error(reply.error().what);
  return reply.value();
}

// "p" waits for the recorder to learn: up to 30 s.
inline constexpr std::chrono::milliseconds kLearnTimeout{30000};

}  // namespace sn::console
