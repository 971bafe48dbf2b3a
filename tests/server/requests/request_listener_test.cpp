#include <gtest/gtest.h>

#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "common/protocol/call_requests.h"
#include "common/protocol/login_messages.h"
#include "common/protocol/message_codec.h"
#include "common/recording/recording_trailer.h"
#include "common/settings/password_hash.h"
#include "common/settings/settings_file.h"
#include "manager/server_watchdog.h"
#include "server_rig.h"
#include "stored_call_fixture.h"
#include "support/loopback.h"
#include "support/temp_dir.h"

namespace sn::test {
namespace {

using std::chrono::milliseconds;

// Silent connections wait on the listener's event loop and hold no handler: a flood of them
// from addresses that never logged in locks neither a login nor the manager's probe out.
TEST(RequestListenerTest, SixtyFourSilentConnectionsWhileALoginAndAProbeGoThrough) {
  ServerRig rig;
  SettingsData data = ServerRig::Users();
  for (UserData& u : data.users) u.password = HashPassword("x", PasswordHashLimits::Minimum());
  WriteWholeFile(rig.managerDir() + "/data", SerializeSettings(data));
  ASSERT_EQ(rig.Start(), server::ServerApp::StartResult::kStarted);
  std::vector<TcpStream> silent;
  for (int address = 0; address < 8; ++address)
    for (int i = 0; i < 8; ++i)
      silent.push_back(ConnectFrom("127.0.0." + std::to_string(20 + address), rig.port()));

  const auto start = std::chrono::steady_clock::now();
  const Decoded<LoginReply> reply =
      Decode<LoginReply>(rig.Request("127.0.0.5", EncodeMessage(LoginRequest{"admin", "x"})));
  ASSERT_TRUE(reply.ok());
  EXPECT_TRUE(reply->accepted);
  manager::TcpServerProbe::Options probe;
  probe.port = rig.port();
  EXPECT_TRUE(manager::TcpServerProbe(probe).Answered());
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(1500))
      << "before any pace ran out";

  // The flood sent nothing: each is closed once its letter is late, and none was served.
  for (TcpStream& s : silent) EXPECT_EQ(ReadToEnd(s, milliseconds(5000)), "");
}

// The login's fields come at a steady pace or not at all: pieces within the gap are served,
// a connection that stops mid-fields is closed at the gap and changes nothing.
TEST(RequestListenerTest, ALoginsFieldsMustComeWithoutALongGap) {
  ServerRig rig;
  rig.timeouts.fieldGap = milliseconds(300);
  SettingsData data = ServerRig::Users();
  for (UserData& u : data.users) u.password = HashPassword("x", PasswordHashLimits::Minimum());
  WriteWholeFile(rig.managerDir() + "/data", SerializeSettings(data));
  ASSERT_EQ(rig.Start(), server::ServerApp::StartResult::kStarted);
  const std::string login = EncodeMessage(LoginRequest{"admin", "x"});

  TcpStream paced = ConnectFrom("127.0.0.5", rig.port());
  for (size_t at = 0; at < login.size(); at += 20) {
    paced.WriteAll(login.data() + at, std::min<size_t>(20, login.size() - at));
    std::this_thread::sleep_for(milliseconds(60));
  }
  const Decoded<LoginReply> reply = Decode<LoginReply>(ReadToEnd(paced));
  ASSERT_TRUE(reply.ok());
  EXPECT_TRUE(reply->accepted);

  TcpStream stopped = ConnectFrom("127.0.0.6", rig.port());
  stopped.WriteAll(login.data(), login.size() / 2);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ReadToEnd(stopped, milliseconds(3000)), "");
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(2000));
  EXPECT_FALSE(rig.state().consoles.list.FindUser("127.0.0.6"));
}

// A download has no whole-connection deadline: a console that reads it slowly, for far longer
// than a bounded request may last, gets every byte; one that stops reading is cut at the stall.
class SlowDownloadTest : public ::testing::Test, public StoredCallFixture {
 protected:
  static server::RequestTimeouts Quick() {
    server::RequestTimeouts t;
    t.boundedDeadline = milliseconds(300);
    t.stallLimit = milliseconds(1000);
    return t;
  }
  SlowDownloadTest() : StoredCallFixture(Quick()) {}
};

TEST_F(SlowDownloadTest, ADownloadReadSlowlyPastTheDeadlineArrivesWhole) {
  const std::string stored = PutRecording(
      "20260115", "L1100000.wav", RecordingTrailer(BuildTagText("1", "101", "")), size_t{24} << 20);
  TcpStream s = ConnectFrom("127.0.0.2", rig.port());
  const std::string request =
      EncodeMessage(DownloadRecordingRequest{{"L1", "15.01.2026 10 00 00"}});
  s.WriteAll(request.data(), request.size());
  std::string got;
  std::vector<char> chunk(256 * 1024);
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    ASSERT_TRUE(s.WaitReadable(milliseconds(5000)));
    const ssize_t n = ::recv(s.fd(), chunk.data(), chunk.size(), 0);
    ASSERT_GE(n, 0);
    if (n == 0) break;
    got.append(chunk.data(), static_cast<size_t>(n));
    std::this_thread::sleep_for(milliseconds(20));  // about 12 MB/s at most
  }
  EXPECT_GT(std::chrono::steady_clock::now() - start, milliseconds(1000));
  EXPECT_EQ(got.size(), stored.size());
  EXPECT_TRUE(got == stored);

  // A console that stops reading: the server gives up after the stall, not before.
  TcpStream stalled = ConnectFrom("127.0.0.2", rig.port());
  stalled.WriteAll(request.data(), request.size());
  std::this_thread::sleep_for(milliseconds(2500));
  std::string rest;
  for (;;) {
    if (!stalled.WaitReadable(milliseconds(3000))) break;
    const ssize_t n = ::recv(stalled.fd(), chunk.data(), chunk.size(), 0);
    if (n <= 0) break;
    rest.append(chunk.data(), static_cast<size_t>(n));
  }
  EXPECT_LT(rest.size(), stored.size());
}

}  // namespace
}  // namespace sn::test
