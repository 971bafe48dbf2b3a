// A format chosen on the console's general parameters page, saved through the real data
// server, reaches "data" and a running SNManager: the next call is stored in it.
#include <gtest/gtest.h>

#include "common/settings/settings_file.h"
#include "console/server_requests.h"
#include "console/session/login_exchange.h"
#include "console/settings/general_parameters.h"
#include "e2e_root.h"
#include "recorder_run.h"
#include "server/fake_service_control.h"
#include "server/server_app.h"
#include "support/loopback.h"
#include "support/temp_dir.h"

namespace sn::e2e {
namespace {

constexpr const char* kSerial = "ZOVRAK_VA100001";

// The format tag of a stored WAV file's "fmt " chunk.
int StoredFormatTag(const std::string& path) {
  const std::string bytes = sn::test::ReadWholeFile(path);
  if (bytes.size() < 22 || bytes.compare(12, 4, "fmt ") != 0) return -1;
  return static_cast<unsigned char>(bytes[20]) | static_cast<unsigned char>(bytes[21]) << 8;
}

TEST(SettingsSaveEndToEnd, AFormatSavedFromTheConsolesPageReachesDataAndTheManagersNextCall) {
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
  o.consolePort = sn::test::UnusedLoopbackPort();  // the console's pushes go nowhere
  o.limits = PasswordHashLimits::Minimum();
  o.service = &service;
  o.registryFile = outside / "registry.conf";
  o.autostartFolder = outside.path();
  o.listener.address = "127.0.0.1";
  server::ServerApp server(o);
  ASSERT_EQ(server.Start(), server::ServerApp::StartResult::kStarted);

  console::LoginInput in;
  in.userTyped = "admin";
  in.passwordTyped = "x";
  in.hostTyped = "127.0.0.1";
  in.port = server.port();
  console::LoginResult login = console::RunLogin(in);
  ASSERT_EQ(login.outcome, console::LoginOutcome::kAccepted) << login.detail;
  console::Session& session = login.session;

  // The operator chooses mu-law for VA recordings instead of A-law in the server's own list
  // and saves the page.
  console::GeneralPageValues page = console::PageValuesOf(session);
  ASSERT_EQ(page.vaFormatItem, 0);  // the recorders' own A-law
  for (size_t i = 0; i < session.vaCodecs.size(); ++i)
    if (session.vaCodecs[i].format.formatTag == kFormatTagMuLaw)
      page.vaFormatItem = static_cast<int>(i) + 1;
  ASSERT_NE(page.vaFormatItem, 0);
  const SaveSettingsRequest save = console::SaveRequestOf(session, page);
  console::SendRequest(console::ServerAddress{"127.0.0.1", server.port()}, save);

  ASSERT_TRUE(manager.WaitForSettings([](const manager::ManagerSettings& s) {
    return s.fmt2.size() >= 2 && static_cast<unsigned char>(s.fmt2[0]) == kFormatTagMuLaw;
  })) << root.Log();
  SettingsData stored;
  std::string error;
  ReadSettingsFile(root.managerDir() + "/data", stored, error);
  ASSERT_TRUE(stored.fmt2.has_value()) << error;
  EXPECT_EQ(stored.fmt2->record.formatTag, kFormatTagMuLaw);
  EXPECT_TRUE(SameConsoleFields(stored.fmt2->record, save.fmt2));
  EXPECT_EQ(stored.general.recFolder, session.recFolder);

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
