#pragma once
#include <cstddef>

#include "platform/tcp_stream.h"

namespace sn {

// The first field of every request and push: 2 bytes, one lower-case letter and a zero.
constexpr size_t kCommandFieldWidth = 2;

// Throws std::invalid_argument for anything but 'a'..'z' (a programming error), TcpError
// for connection errors.
void SendCommandField(TcpStream& connection, char letter);

// The first character of the received field; '\0' when the field is empty. What the letter
// means is the dispatcher's business, so any character comes back as sent.
char ReceiveCommandField(TcpStream& connection);

}  // namespace sn
