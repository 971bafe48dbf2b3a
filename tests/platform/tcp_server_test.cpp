#include "platform/tcp_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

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
  EXPECT_FALSE(third.WaitReadable(milliseconds(200))) << "the first peer is over its share";

  TcpStream other = test::ConnectFrom("127.0.0.2", server.port());
  other.WriteAll("q", 1);
  EXPECT_EQ(ReadToEnd(other), "ok");

  // Over its share it waited rather than being closed: served once a slot is free.
  idle1.WriteAll("q", 1);
  EXPECT_EQ(ReadToEnd(idle1), "ok");
  EXPECT_EQ(ReadToEnd(third), "ok");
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

// Connections that have not sent their head are held by the event loop: they take no handler
// thread, a full request goes past them at once, and they are dropped once their pace fails.
TEST(TcpServerTest, SilentConnectionsTakeNoHandlerAndAreDroppedAtTheirPace) {
  TcpServer::Options o = LoopbackOptions();
  o.headBytes = 2;
  o.headFirst = milliseconds(300);
  o.headGap = milliseconds(300);
  o.maxConnections = 2;
  std::atomic<int> handled{0};
  TcpServer server(o, [&](TcpStream& c) {
    char head[2];
    c.ReadExactly(head, 2);
    ++handled;
    c.WriteAll(head, 2);
  });
  server.Start();
  std::vector<TcpStream> silent;
  for (int i = 0; i < 16; ++i) silent.push_back(test::ConnectFrom("127.0.0.3", server.port()));
  TcpStream late = test::ConnectFrom("127.0.0.4", server.port());
  late.WriteAll("x", 1);  // the first byte in time, the second never
  while (server.activeConnections() < 17) std::this_thread::sleep_for(milliseconds(5));
  EXPECT_EQ(server.runningHandlers(), 0u);
  EXPECT_EQ(test::Exchange("127.0.0.2", server.port(), "ab"), "ab");
  for (TcpStream& s : silent) EXPECT_EQ(ReadToEnd(s, milliseconds(3000)), "");
  EXPECT_EQ(ReadToEnd(late, milliseconds(3000)), "");
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(server.activeConnections(), 0u);
}

// Over the unreserved handlers, an ordinary request waits while a reserved one goes through.
TEST(TcpServerTest, ReservedRequestsKeepTheirSlots) {
  TcpServer::Options o = LoopbackOptions();
  o.headBytes = 2;
  o.maxConnections = 2;
  o.reservedConnections = 1;
  o.classify = [](std::string_view head, const std::string&) {
    return TcpServer::Policy{milliseconds(5000), milliseconds(5000), milliseconds(60000),
                             head[0] == 'w'};
  };
  std::atomic<bool> release{false};
  TcpServer server(o, [&](TcpStream& c) {
    char head[2];
    c.ReadExactly(head, 2);
    while (head[0] == 'h' && !release) std::this_thread::sleep_for(milliseconds(5));
    c.WriteAll(head, 1);
  });
  server.Start();
  TcpStream holder = test::ConnectFrom("127.0.0.2", server.port());
  holder.WriteAll("h", 2);
  while (server.runningHandlers() < 1) std::this_thread::sleep_for(milliseconds(5));
  TcpStream ordinary = test::ConnectFrom("127.0.0.3", server.port());
  ordinary.WriteAll("a", 2);
  EXPECT_EQ(test::Exchange("127.0.0.4", server.port(), std::string("w\0", 2)), "w");
  EXPECT_FALSE(ordinary.WaitReadable(milliseconds(200))) << "the reserved slot is not its";
  release = true;
  EXPECT_EQ(ReadToEnd(holder), "h");
  EXPECT_EQ(ReadToEnd(ordinary), "a");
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
