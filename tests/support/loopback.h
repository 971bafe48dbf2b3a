#pragma once
#include <utility>

#include "platform/tcp_stream.h"

namespace sn::test {

// A connected pair of real TCP streams on 127.0.0.1: first the connecting side, second the
// accepted side.
std::pair<TcpStream, TcpStream> LoopbackPair();

// A port on 127.0.0.1 where nothing listens (bound, then released).
uint16_t UnusedLoopbackPort();

}  // namespace sn::test
