// The pushes a logged-in console takes on its listener besides the call list's: the line and
// device events reach the devices page, and live audio plays on the connection's own thread.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/protocol/message_codec.h"
#include "console/gui/devices/devices_page.h"
#include "fake_audio_out.h"
#include "gui_harness.h"
#include "login_reply_fixture.h"

namespace sn::console::gui {
namespace {

using namespace std::chrono_literals;
using test::ConsoleUnderTest;
using test::FakeAudioOut;
using test::Field;
using test::PumpUntil;

// Rows 3 and 4 of the standard login, "Город 2" on row 4 (port 2); its lines are trunks.
const std::string kVb = "ZOVRAK_VB200002";

class ConsolePushesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The first device is the live player's; the built-in player makes its own after it.
    c.makeAudioOut = [this] {
      auto out = std::make_unique<FakeAudioOut>();
      if (sink == nullptr) sink = out.get();
      return out;
    };
    c.Start();
    ASSERT_EQ(c.LogIn(), LoginOutcome::kAccepted);
    ASSERT_NE(c.app->pushPort(), 0);
  }
  TcpStream Connect() { return TcpStream::Connect("127.0.0.1", c.app->pushPort(), 2s); }
  // Sends a push as the data server does; its acknowledgement.
  template <class M>
  char Push(const M& message) {
    TcpStream s = Connect();
    const std::string bytes = EncodeMessage(message);
    s.WriteAll(bytes.data(), bytes.size());
    s.SetReadTimeout(5s);
    char ack = 0;
    s.ReadExactly(&ack, 1);
    return ack;
  }
  Session& session() { return c.app->session(); }
  bool Recording(int row) {
    const auto& r = session().recordingLines;
    return std::count(r.begin(), r.end(), row) > 0;
  }

  ConsoleUnderTest c;
  FakeAudioOut* sink = nullptr;
};

TEST_F(ConsolePushesTest, LineAndDeviceEventsReachTheDevicesPage) {
  DevicesPage* page = c.app->devicesPage();
  EXPECT_EQ(Push(RecordingStartedPush{{kVb, "2"}}), '1');
  ASSERT_TRUE(PumpUntil([&] { return Recording(4); }));
  EXPECT_EQ(Push(LineCallInfoPush{"Город 2", "5550100", "205", true}), '1');
  ASSERT_TRUE(PumpUntil([&] { return session().lineRows[4].extension == "205"; }));
  EXPECT_EQ(page->grid()->item(4, 4)->text(), "205");
  EXPECT_EQ(page->grid()->item(4, 5)->text().toStdString(), session().Text(22) + " 5550100");

  EXPECT_EQ(Push(RecordingFinishedPush{{kVb, "2"}}), '1');
  ASSERT_TRUE(PumpUntil([&] { return !Recording(4); }));
  EXPECT_EQ(page->grid()->item(4, 4)->text(), "");

  DeviceStatusPush status;
  status.vc.push_back({"ZOVRAK_VC400004", true, 80, ""});
  const size_t panels = page->panels().size();
  EXPECT_EQ(Push(status), '1');
  ASSERT_TRUE(PumpUntil([&] { return page->panels().size() == panels + 1; }));
  EXPECT_EQ(page->panels().back()->serial(), "ZOVRAK_VC400004");
}

TEST_F(ConsolePushesTest, LiveAudioPlaysOnTheListenersThreadWhileTheGuiThreadWaits) {
  ASSERT_NE(sink, nullptr);
  c.server.Silent('l');
  c.server.Reply('s', Field("1", 1));
  c.app->devicesPage()->ToggleListen(0);
  ASSERT_TRUE(c.server.WaitForRequests('l', 1));

  // The GUI thread is not given a turn until both blocks have reached the device.
  TcpStream server = Connect();
  std::string stream("e\0", 2);
  for (int b = 0; b < 2; ++b)
    for (int i = 0; i < 16000; ++i) stream += static_cast<char>(i * (b + 1));
  server.WriteAll(stream.data(), stream.size());
  ASSERT_TRUE(sink->WaitForBlocks(2));
  EXPECT_NE(sink->openedOn, std::this_thread::get_id());
  EXPECT_EQ(sink->formats.at(0), LiveFormatOf(Family::kVa));
  EXPECT_EQ(sink->Blocks()[1], DecodeLiveBlock(Family::kVa, stream.substr(2 + 16000)));

  c.app->devicesPage()->ToggleListen(0);
  ASSERT_TRUE(c.server.WaitForRequests('s', 1));
  EXPECT_TRUE(c.app->livePlayer().WaitEnded(10s));
  EXPECT_TRUE(PumpUntil([&] { return c.app->devicesPage()->runningRequests() == 0; }));
}

}  // namespace
}  // namespace sn::console::gui
