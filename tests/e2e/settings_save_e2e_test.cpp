// A settings save through the real data server reaches a running SNManager: the next call is
// stored in the storage format the console chose.
#include <gtest/gtest.h>

#include "common/protocol/login_messages.h"
#include "common/protocol/message_codec.h"
#include "common/protocol/save_settings_request.h"
#include "e2e_root.h"
#include "recorder_run.h"
#include "server/fake_service_control.h"
#include "server/server_app.h"
#include "support/loopback.h"
#include "support/temp_dir.h"

namespace sn::e2e {
namespace {

constexpr const char* kSerial = "ZOVRAK_VA100001";
constexpr const char* kConsole = "127.0.0.2";

std::string Exchange(uint16_t port, const std::string& bytes) {
  return sn::test::Exchange(kConsole, port, bytes, std::chrono::milliseconds(5000));
}

// The format tag of a stored WAV file's "fmt " chunk.
int StoredFormatTag(const std::string& path) {
  const std::string bytes = sn::test::ReadWholeFile(path);
  if (bytes.size() < 22 || bytes.compare(12, 4, "fmt ") != 0) return -1;
  return static_cast<unsigned char>(bytes[20]) | static_cast<unsigned char>(bytes[21]) << 8;
}

TEST(SettingsSaveEndToEnd, ARunningManagerStoresItsNextCallInTheSavedFormat) {
  InstallRoot root;
  root.WriteSettings([](SettingsData& d) {
    UserData admin;
    admin.name = "admin";
    admin.password = "x";
    admin.active = true;
    d.users = {admin};
  });
  root.PutRecorder({Family::kVA, 0, kSerial, 5, "12"});

  ManualClock clock;
  RunningManager manager(root, clock);

  sn::test::FakeServiceControl service;
  sn::test::TempDir outside;
  server::ServerApp::Options o;
  o.installRoot = root.root() + "/";
  o.ownFolder = root.root() + "/SNHttpServer";
  o.port = 0;
  o.consolePort = sn::test::UnusedPortOn({kConsole});
  o.limits = PasswordHashLimits::Minimum();
  o.service = &service;
  o.registryFile = outside / "registry.conf";
  o.autostartFolder = outside.path();
  o.listener.address = "127.0.0.1";
  server::ServerApp server(o);
  ASSERT_EQ(server.Start(), server::ServerApp::StartResult::kStarted);

  const Decoded<LoginReply> login =
      Decode<LoginReply>(Exchange(server.port(), EncodeMessage(LoginRequest{"admin", "x"})));
  ASSERT_TRUE(login.ok());
  ASSERT_TRUE(login->accepted);

  // The console sends its page back with mu-law for VA recordings instead of A-law.
  SaveSettingsRequest save;
  save.general = login->general;
  save.fmt1 = login->fmt1;
  save.fmt2 = {kFormatTagMuLaw, 1, 8000, 8000, 1, 8, 0};
  ASSERT_EQ(Exchange(server.port(), EncodeMessage(save)), "");
  ASSERT_TRUE(manager.WaitForSettings([](const manager::ManagerSettings& s) {
    return s.fmt2.size() >= 2 && static_cast<unsigned char>(s.fmt2[0]) == kFormatTagMuLaw;
  })) << root.Log();

  ASSERT_EQ(PlayRecorderStream(root.managerDir(), Family::kVA, kSerial,
                               "line=5 start=0.2 length=2 tone=1000\n"),
            std::vector<std::string>{});
  ASSERT_TRUE(manager.WaitForRows(1)) << root.Log();
  EXPECT_EQ(manager.Stop(), 0);
  server.Stop();

  const std::vector<CallRow> rows = root.CallRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(StoredFormatTag(root.StoredPath(rows[0])), kFormatTagMuLaw);
}

}  // namespace
}  // namespace sn::e2e
