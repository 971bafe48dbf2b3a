#pragma once
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "platform/tcp_stream.h"

namespace sn::test {

// A connected pair of real TCP streams on 127.0.0.1: first the connecting side, second the
// accepted side.
std::pair<TcpStream, TcpStream> LoopbackPair();

// A port on 127.0.0.1 where nothing listens (bound, then released).
uint16_t UnusedLoopbackPort();

// Everything the peer sends until it closes, or until `limit` passes without a byte.
std::string ReadToEnd(TcpStream& stream,
                      std::chrono::milliseconds limit = std::chrono::milliseconds(3000));

// Connects from `from` to `port` on 127.0.0.1, sends `bytes` and reads the whole answer.
std::string Exchange(const std::string& from, uint16_t port, const std::string& bytes,
                     std::chrono::milliseconds limit = std::chrono::milliseconds(3000));

// A connection to 127.0.0.1:port from the loopback address `local` ("127.0.0.2"), so a
// server sees a peer of that address.
TcpStream ConnectFrom(const std::string& local, uint16_t port,
                      std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));

// A port that is free on 127.0.0.1 and on each of `addresses` at the time of the call.
uint16_t UnusedPortOn(const std::vector<std::string>& addresses);

}  // namespace sn::test
