#include "query_console.h"

#include "common/protocol/message_codec.h"
#include "fake_console.h"

namespace sn::test {

QueryConsole::QueryConsole(const std::string& address, uint16_t port)
    : server_(ConsoleListenerOptions(address, port), [this](TcpStream& c) {
        {
          std::lock_guard lock(mu_);
          ++connections_;
        }
        Received got;
        StreamSource source(c);
        try {
          got.letter = FieldReader(source).Command();
        } catch (const ProtocolError&) {
        }
        Decoded<QueryResultsPush> answer = Decode<QueryResultsPush>(source);
        got.complete = answer.ok();
        if (answer.ok()) got.answer = std::move(answer).value();
        std::lock_guard lock(mu_);
        received_.push_back(std::move(got));
        arrived_.notify_all();
      }) {
  server_.Start();
}

size_t QueryConsole::Connections() {
  std::lock_guard lock(mu_);
  return connections_;
}

std::optional<QueryConsole::Received> QueryConsole::Wait(std::chrono::milliseconds limit) {
  std::unique_lock lock(mu_);
  if (!arrived_.wait_for(lock, limit, [this] { return !received_.empty(); })) return std::nullopt;
  return received_.front();
}

}  // namespace sn::test
