#include "server/requests/request_timeouts.h"

#include <arpa/inet.h>

#include <algorithm>
#include <map>
#include <optional>

#include "common/protocol/call_requests.h"
#include "common/protocol/command_field.h"
#include "common/protocol/device_requests.h"
#include "common/protocol/fixed_width_field.h"
#include "common/protocol/live_and_watchdog.h"
#include "common/protocol/login_messages.h"
#include "common/protocol/message_codec.h"
#include "common/protocol/user_requests.h"
#include "server/requests/request_rules.h"

namespace sn::server {
namespace {

// Handler slots a flood of unregistered addresses can never take.
constexpr size_t kReservedHandlers = 16;

template <class M>
size_t FieldsOf() {
  return EncodeMessage(M{}).size() - kCommandFieldWidth;
}

bool IsLoopback(const std::string& peer) {
  in_addr a{};
  return ::inet_pton(AF_INET, peer.c_str(), &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
}

}  // namespace

size_t FixedFieldBytes(char letter) {
  const std::optional<RequestRule> rule = RuleOf(letter);
  if (!rule || rule->fields == Fields::kByHandler) return 0;
  // Encoded once each: every field of these layouts has its fixed width.
  static const std::map<char, size_t> sizes = {
      {LoginRequest::kLetter, FieldsOf<LoginRequest>()},
      {SetDialModeRequest::kLetter, FieldsOf<SetDialModeRequest>()},
      {QueryCallsRequest::kLetter, FieldsOf<QueryCallsRequest>()},
      {ChangePasswordRequest::kLetter, FieldsOf<ChangePasswordRequest>()},
      {AddUserRequest::kLetter, FieldsOf<AddUserRequest>()},
      {DeleteUserRequest::kLetter, FieldsOf<DeleteUserRequest>()},
      {ChangeUserRequest::kLetter, FieldsOf<ChangeUserRequest>()},
      {DownloadRecordingRequest::kLetter, FieldsOf<DownloadRecordingRequest>()},
      {ConsoleLeaveRequest::kLetter, FieldsOf<ConsoleLeaveRequest>()},
      {SetIdlePatternRequest::kLetter, FieldsOf<SetIdlePatternRequest>()},
      {ListenRequest::kLetter, FieldsOf<ListenRequest>()},
      {StopListenRequest::kLetter, FieldsOf<StopListenRequest>()},
      {SetCommentRequest::kLetter, FieldsOf<SetCommentRequest>()},
      {LearnIdlePatternRequest::kLetter, FieldsOf<LearnIdlePatternRequest>()},
      {RemoveDeviceRequest::kLetter, FieldsOf<RemoveDeviceRequest>()},
      {SetKeepFlagRequest::kLetter, FieldsOf<SetKeepFlagRequest>()},
      {StatisticsRequest::kLetter, FieldsOf<StatisticsRequest>()},
  };
  const auto it = sizes.find(letter);
  return it == sizes.end() ? 0 : it->second;
}

TcpServer::Policy PolicyOfLetter(char letter, const RequestTimeouts& t) {
  const std::optional<RequestRule> rule = RuleOf(letter);
  if (rule && rule->answer == AnswerLength::kOpenEnded)
    return TcpServer::Policy{t.fieldGap, t.stallLimit, TcpServer::kNoDeadline, false};
  return TcpServer::Policy{t.fieldGap, t.replyStall, t.boundedDeadline, false};
}

TcpServer::Options ListenerOptions(TcpServer::Options base, const RequestTimeouts& t,
                                   ConsoleRegistry& consoles) {
  base.headBytes = kCommandFieldWidth;
  base.headFirst = t.letterWithin;
  base.headGap = t.fieldGap;
  base.reservedConnections = std::min(kReservedHandlers, base.maxConnections / 2);
  base.classify = ListenerClassifier(consoles, t);
  return base;
}

TcpServer::Classifier ListenerClassifier(ConsoleRegistry& consoles, const RequestTimeouts& t) {
  return [&consoles, t](std::string_view head, const std::string& peer) {
    const std::string text = FieldBytesToText(std::span<const char>(head.data(), head.size()));
    const char letter = text.empty() ? '\0' : text[0];
    TcpServer::Policy policy = PolicyOfLetter(letter, t);
    const bool registered = consoles.list.FindUser(peer).has_value();
    policy.reserved = registered || (letter == 'w' && IsLoopback(peer));
    const std::optional<RequestRule> rule = RuleOf(letter);
    if (rule && (registered || rule->admission != Admission::kRegistered))
      policy.moreHead = FixedFieldBytes(letter);
    return policy;
  };
}

}  // namespace sn::server
