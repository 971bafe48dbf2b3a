#include "platform/tcp_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/loopback.h"

namespace sn {
namespace {

using std::chrono::milliseconds;

TEST(TcpStream, CarriesBytesBothWays) {
  auto [client, server] = test::LoopbackPair();
  client.WriteAll("hello", 5);
  char got[5];
  server.ReadExactly(got, 5);
  EXPECT_EQ(std::string(got, 5), "hello");
  server.WriteAll("ok", 2);
  client.ReadExactly(got, 2);
  EXPECT_EQ(std::string(got, 2), "ok");
  EXPECT_EQ(server.PeerAddress(), "127.0.0.1");
}

TEST(TcpStream, ReadOfMoreThanArrivesTimesOut) {
  auto [client, server] = test::LoopbackPair();
  client.WriteAll("12345", 5);
  server.SetReadTimeout(milliseconds(50));
  char got[10];
  try {
    server.ReadExactly(got, 10);
    FAIL() << "no error";
  } catch (const TcpError& e) {
    EXPECT_EQ(e.kind(), TcpError::Kind::kTimeout);
  }
}

// The time-out measures silence: a read whose bytes keep coming outlasts it.
TEST(TcpStream, ReadThatKeepsGettingBytesOutlastsItsTimeOut) {
  auto [client, server] = test::LoopbackPair();
  server.SetReadTimeout(milliseconds(150));
  std::thread sender([&client] {
    for (char c = '0'; c <= '9'; ++c) {
      std::this_thread::sleep_for(milliseconds(50));
      client.WriteAll(&c, 1);
    }
  });
  char got[10];
  EXPECT_NO_THROW(server.ReadExactly(got, 10));
  sender.join();
  EXPECT_EQ(std::string(got, 10), "0123456789");
}

TEST(TcpStream, PeerClosingEarlyIsAnError) {
  auto [client, server] = test::LoopbackPair();
  client.WriteAll("12345", 5);
  client.Close();
  char got[10];
  try {
    server.ReadExactly(got, 10);
    FAIL() << "no error";
  } catch (const TcpError& e) {
    EXPECT_EQ(e.kind(), TcpError::Kind::kClosed);
  }
}

TEST(TcpStream, WritingToAVanishedPeerThrowsInsteadOfRaisingSigpipe) {
  auto [client, server] = test::LoopbackPair();
  server.Close();
  const std::vector<char> block(65536, 'x');
  // The first writes may still be buffered; the reset arrives within a few.
  EXPECT_THROW(
      {
        for (int i = 0; i < 1000; ++i) client.WriteAll(block.data(), block.size());
      },
      TcpError);
}

TEST(TcpStream, WriteThatThePeerNeverReadsTimesOut) {
  auto [client, server] = test::LoopbackPair();
  client.SetWriteTimeout(milliseconds(50));
  const std::vector<char> huge(64 << 20, 'x');  // far more than both socket buffers hold
  try {
    client.WriteAll(huge.data(), huge.size());
    FAIL() << "no error";
  } catch (const TcpError& e) {
    EXPECT_EQ(e.kind(), TcpError::Kind::kTimeout);
  }
}

TEST(TcpStream, ConnectToAPortWithoutListenerFails) {
  EXPECT_THROW(TcpStream::Connect("127.0.0.1", test::UnusedLoopbackPort(), milliseconds(1000)),
               TcpError);
}

TEST(TcpStream, OperationsOnAClosedStreamFail) {
  TcpStream none;
  char b = 0;
  EXPECT_FALSE(none.IsOpen());
  EXPECT_THROW(none.ReadExactly(&b, 1), TcpError);
  EXPECT_THROW(none.WriteAll(&b, 1), TcpError);
}

}  // namespace
}  // namespace sn
