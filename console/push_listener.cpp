#include "console/push_listener.h"

#include "common/protocol/command_field.h"

namespace sn::console {

bool PushDispatch::Dispatch(char letter, TcpStream& connection) const {
  const auto it = handlers_.find(letter);
  if (it == handlers_.end()) return false;
  it->second(connection);
  return true;
}

PushListener::PushListener(Options options, std::shared_ptr<const PushDispatch> dispatch)
    : options_(std::move(options)), dispatch_(std::move(dispatch)) {
  TcpServer::Options o;
  o.port = options_.port;
  o.readTimeout = options_.readTimeout;
  o.deadline = options_.deadline;
  server_ = std::make_unique<TcpServer>(o, [this](TcpStream& c) { Serve(c); });
}

PushListener::~PushListener() {
  Stop();
}

void PushListener::Start() {
  server_->Start();
}

void PushListener::Stop() {
  server_->Stop();
}

uint16_t PushListener::port() const {
  return server_->port();
}

void PushListener::Serve(TcpStream& connection) {
  if (options_.peerAllowed && !options_.peerAllowed(connection.PeerAddress())) return;
  const char letter = ReceiveCommandField(connection);
  if (dispatch_->IsStream(letter)) server_->KeepOpen(connection);
  dispatch_->Dispatch(letter, connection);
}

}  // namespace sn::console
