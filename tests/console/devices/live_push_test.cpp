#include "console/devices/live_push.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <thread>

#include "fake_audio_out.h"

namespace sn::console {
namespace {

using namespace std::chrono_literals;
using test::FakeAudioOut;

std::string Pattern(size_t n, int step) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * step);
  return s;
}

// The listener with live audio and nothing else, its time-outs short, so that a stream that
// outlives them shows they do not end it.
struct LiveListener {
  LiveListener() {
    auto dispatch = std::make_shared<PushDispatch>();
    AddLiveAudio(*dispatch, player, 20ms);
    PushListener::Options o;
    o.readTimeout = 100ms;
    o.deadline = 100ms;
    listener = std::make_unique<PushListener>(o, dispatch);
    listener->Start();
  }
  // The data server's side: "e", then the blocks as they come.
  TcpStream Open() {
    TcpStream s = TcpStream::Connect("127.0.0.1", listener->port(), 2s);
    s.WriteAll("e\0", 2);
    return s;
  }
  static void Send(TcpStream& s, const std::string& bytes) {
    s.WriteAll(bytes.data(), bytes.size());
  }

  FakeAudioOut sink;
  LivePlayer player{sink};
  std::unique_ptr<PushListener> listener;
};

TEST(LiveAudioPush, AnIdleStreamOutlivesTheListenersTimeOutsAndEndsWithStop) {
  LiveListener t;
  t.player.Start(Family::kVa);
  TcpStream server = t.Open();
  LiveListener::Send(server, Pattern(16000, 7));
  ASSERT_TRUE(t.sink.WaitForBlocks(1));
  // The line records nothing for a while: three times the read time-out and the deadline.
  std::this_thread::sleep_for(300ms);
  LiveListener::Send(server, Pattern(16000, 3));
  ASSERT_TRUE(t.sink.WaitForBlocks(2));
  const std::vector<std::string> blocks = t.sink.Blocks();
  EXPECT_EQ(blocks[0], DecodeLiveBlock(Family::kVa, Pattern(16000, 7)));
  EXPECT_EQ(blocks[1], DecodeLiveBlock(Family::kVa, Pattern(16000, 3)));
  EXPECT_NE(t.sink.openedOn, std::this_thread::get_id());

  // Stop while the server keeps the connection open: the run ends and lets it go.
  EXPECT_FALSE(t.player.WaitEnded(0ms));
  t.player.Stop();
  EXPECT_TRUE(t.player.WaitEnded(10s));
  server.SetReadTimeout(10s);
  char byte = 0;
  EXPECT_THROW(server.ReadExactly(&byte, 1), TcpError);
  EXPECT_EQ(t.sink.BlockCount(), 2u);
}

TEST(LiveAudioPush, AStreamClosedInTheMiddleOfABlockSetsEv) {
  LiveListener t;
  t.player.Start(Family::kVb);
  {
    TcpStream server = t.Open();
    LiveListener::Send(server, Pattern(8000, 5) + Pattern(3000, 1));
    ASSERT_TRUE(t.sink.WaitForBlocks(1));
  }
  EXPECT_TRUE(t.player.WaitEnded(10s));
  EXPECT_EQ(t.sink.Blocks(), std::vector<std::string>{Pattern(8000, 5)});
  EXPECT_EQ(t.sink.closes, 1);
}

}  // namespace
}  // namespace sn::console
