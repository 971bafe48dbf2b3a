#include "server/request_timeouts.h"

#include <arpa/inet.h>

#include <algorithm>

#include "common/protocol/command_field.h"
#include "common/protocol/fixed_width_field.h"

namespace sn::server {
namespace {

// Handler slots a flood of unregistered addresses can never take.
constexpr size_t kReservedHandlers = 16;

bool IsLoopback(const std::string& peer) {
  in_addr a{};
  return ::inet_pton(AF_INET, peer.c_str(), &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
}

}  // namespace

TcpServer::Policy PolicyOfLetter(char letter, const RequestTimeouts& t) {
  for (const LetterTimeouts& l : kLetterTimeouts) {
    if (l.letter != letter) continue;
    if (l.answer == AnswerLength::kOpenEnded)
      return TcpServer::Policy{t.fieldGap, t.stallLimit, TcpServer::kNoDeadline, false};
    break;
  }
  return TcpServer::Policy{t.fieldGap, t.replyStall, t.boundedDeadline, false};
}

TcpServer::Options ListenerOptions(TcpServer::Options base, const RequestTimeouts& t,
                                   ServerState& state) {
  base.headBytes = kCommandFieldWidth;
  base.headFirst = t.letterWithin;
  base.headGap = t.fieldGap;
  base.reservedConnections = std::min(kReservedHandlers, base.maxConnections / 2);
  base.classify = ListenerClassifier(state, t);
  return base;
}

TcpServer::Classifier ListenerClassifier(ServerState& state, const RequestTimeouts& t) {
  return [&state, t](std::string_view head, const std::string& peer) {
    const std::string text = FieldBytesToText(std::span<const char>(head.data(), head.size()));
    const char letter = text.empty() ? '\0' : text[0];
    TcpServer::Policy policy = PolicyOfLetter(letter, t);
    policy.reserved = (letter == 'w' && IsLoopback(peer)) || state.consoles.FindUser(peer);
    return policy;
  };
}

}  // namespace sn::server
