#include "platform/tcp_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "support/loopback.h"

namespace sn {
namespace {

using std::chrono::milliseconds;
using test::ReadToEnd;

TcpServer::Options LoopbackOptions() {
  TcpServer::Options o;
  o.address = "127.0.0.1";
  return o;
}

TEST(TcpServerTest, ClientSendingMoreThanTheRequestGetsTheWholeReply) {
  const std::string reply(200000, 'r');
  TcpServer server(LoopbackOptions(), [&](TcpStream& c) {
    char request[2];
    c.ReadExactly(request, 2);
    c.WriteAll(reply.data(), reply.size());
  });
  server.Start();
  TcpStream client = TcpStream::Connect("127.0.0.1", server.port(), milliseconds(2000));
  const std::string request = "x" + std::string(50000, 'e');  // far more than is read
  client.WriteAll(request.data(), request.size());
  // The server closes before the client has read: without the drain this was a reset.
  std::this_thread::sleep_for(milliseconds(100));
  EXPECT_EQ(ReadToEnd(client).size(), reply.size());
}

TEST(TcpServerTest, PeerThatFilledItsShareLeavesRoomForAnotherPeer) {
  TcpServer::Options o = LoopbackOptions();
  o.maxConnections = 4;
  o.maxPerPeer = 2;
  o.readTimeout = milliseconds(5000);
  TcpServer server(o, [](TcpStream& c) {
    char b = 0;
    c.ReadExactly(&b, 1);
    c.WriteAll("ok", 2);
  });
  server.Start();
  TcpStream idle1 = test::ConnectFrom("127.0.0.1", server.port());
  TcpStream idle2 = test::ConnectFrom("127.0.0.1", server.port());
  while (server.activeConnections() < 2) std::this_thread::sleep_for(milliseconds(5));

  TcpStream third = test::ConnectFrom("127.0.0.1", server.port());
  third.WriteAll("q", 1);
  EXPECT_EQ(ReadToEnd(third), "") << "the first peer is over its share";

  TcpStream other = test::ConnectFrom("127.0.0.2", server.port());
  other.WriteAll("q", 1);
  EXPECT_EQ(ReadToEnd(other), "ok");
}

TEST(TcpServerTest, SilentClientIsDroppedAtItsTimeOut) {
  struct Case {
    const char* what;
    milliseconds readTimeout;
    milliseconds deadline;
  };
  for (const Case& c : {Case{"read time-out", milliseconds(200), milliseconds(60000)},
                        Case{"request deadline", milliseconds(60000), milliseconds(300)}}) {
    TcpServer::Options o = LoopbackOptions();
    o.readTimeout = c.readTimeout;
    o.deadline = c.deadline;
    std::atomic<bool> failed{false};
    TcpServer server(o, [&](TcpStream& s) {
      char b[2];
      try {
        s.ReadExactly(b, 2);
      } catch (const TcpError&) {
        failed = true;
        throw;
      }
    });
    server.Start();
    TcpStream client = TcpStream::Connect("127.0.0.1", server.port(), milliseconds(2000));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ReadToEnd(client, milliseconds(5000)), "") << c.what;
    EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(3000)) << c.what;
    server.Stop();  // waits for the handler
    EXPECT_TRUE(failed) << c.what;
    EXPECT_EQ(server.activeConnections(), 0u);
  }
}

TEST(TcpServerTest, SecondServerOnTheSamePortCannotStart) {
  TcpServer first(LoopbackOptions(), [](TcpStream&) {});
  first.Start();
  TcpServer::Options o = LoopbackOptions();
  o.port = first.port();
  TcpServer second(o, [](TcpStream&) {});
  EXPECT_THROW(second.Start(), TcpError);
}

}  // namespace
}  // namespace sn
