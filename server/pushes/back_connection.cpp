#include "server/pushes/back_connection.h"

namespace sn::server {

BackConnection BackConnection::Open(const std::string& peer, uint16_t port, char letter) {
  BackConnection connection(TcpStream::Connect(peer, port, kConnectTimeout));
  connection.stream_.SetWriteTimeout(kSendTimeout);
  FieldWriter command;
  command.Command(letter);
  SendFields(connection, command);
  return connection;
}

void BackConnection::Send(std::string_view bytes) {
  stream_.WriteAll(bytes.data(), bytes.size());
}

}  // namespace sn::server
