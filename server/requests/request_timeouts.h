#pragma once
#include <chrono>
#include <string>
#include <string_view>

#include "platform/tcp_server.h"
#include "server/requests/request_rules.h"
#include "server/server_state.h"

namespace sn::server {

// The listener's time-outs; which of them a letter gets stands in its rule (kRequestRules,
// beside admission and right), so every letter's policy shows in one table. Each connection first
// sends its command field at a steady pace on the listener's event loop (letterWithin of the
// accept, then no gap over fieldGap), holding no thread; the handler then reads its fields with the
// same gap rule. What follows depends on the answer: one whose length its layout bounds keeps a
// whole-connection deadline, while an open-ended one (the download, whose end is the close)
// is cut only when the console takes no byte for stallLimit, so a slow link gets it whole.
// Answers on back-connections ("d", "l") travel on their own connection with the stall rule.
struct RequestTimeouts {
  using Millis = std::chrono::milliseconds;
  Millis letterWithin{2000};
  Millis fieldGap{5000};
  Millis replyStall{10000};       // a bounded answer's writes
  Millis boundedDeadline{60000};  // a bounded answer's whole connection
  Millis stallLimit{30000};       // an open-ended answer's writes
};

// The bytes of a letter's fixed fields after its command field; 0 for one without fields or
// whose fields the handler reads.
size_t FixedFieldBytes(char letter);

// The serving policy of a letter; an empty or unknown one is closed at once by the dispatcher
// and gets the bounded policy. Not reserved: see ListenerClassifier.
TcpServer::Policy PolicyOfLetter(char letter, const RequestTimeouts& t);

// The data server's listener: the head is the command field, read on the event loop, and
// every connection is classified by ListenerClassifier.
TcpServer::Options ListenerOptions(TcpServer::Options base, const RequestTimeouts& t,
                                   ConsoleRegistry& consoles);

// Decides on the event loop what a request gets. The watchdog probe "w" from this machine and
// every request from a registered console are reserved, so unregistered addresses cannot
// take their handler slots. Fixed fields are read on the loop for the login and for
// registered consoles; any other request is refused unread, so it goes on at once.
TcpServer::Classifier ListenerClassifier(ConsoleRegistry& consoles, const RequestTimeouts& t);

}  // namespace sn::server
