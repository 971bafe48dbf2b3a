// A console's address is its identity only for a remote console: from this machine every
// account can connect from 127.0.0.1, so the account that logged in must be the sender.
#include <gtest/gtest.h>

#include "common/protocol/live_and_watchdog.h"
#include "common/protocol/login_messages.h"
#include "common/protocol/message_codec.h"
#include "common/protocol/user_requests.h"
#include "server_rig.h"

namespace sn::server {
namespace {

std::vector<std::string> Names(ServerState& state) {
  std::lock_guard lock(state.data.dataLock);
  std::vector<std::string> names;
  for (const UserData& u : state.data.settings.users) names.push_back(u.name);
  return names;
}

std::string AddUser(const std::string& name) {
  UserData u;
  u.name = name;
  u.password = "p";
  u.active = u.online = u.settings = u.deleteRecords = true;
  return EncodeMessage(AddUserRequest{u});
}

TEST(LocalIdentityTest, ALocalProcessOfAnotherAccountIsNotTheConsoleLoggedInAtItsAddress) {
  test::ServerRig rig;
  ASSERT_EQ(rig.Start(), ServerApp::StartResult::kStarted);
  rig.peerOwners.SetLocal("127.0.0.2", 1000);  // the administrator's own account
  ASSERT_EQ(rig.Request("127.0.0.2", EncodeMessage(LoginRequest{"admin", "x"})).substr(0, 1), "1");
  const std::vector<std::string> before = Names(rig.state());

  for (const std::optional<uint32_t> other :
       {std::optional<uint32_t>(1001), std::optional<uint32_t>()}) {
    rig.peerOwners.SetLocal("127.0.0.2", other);
    EXPECT_EQ(rig.Request("127.0.0.2", AddUser("intruder")), "");
    EXPECT_EQ(rig.Request("127.0.0.2", EncodeMessage(ConsoleLeaveRequest{})), "");
    EXPECT_EQ(Names(rig.state()), before);
    EXPECT_TRUE(rig.state().consoles.list.FindUser("127.0.0.2"));  // the console was not ended
  }

  // The probe needs no login, whoever sends it.
  EXPECT_FALSE(rig.Request("127.0.0.2", test::Command('w') + std::string(50, 'x')).empty());

  rig.peerOwners.SetLocal("127.0.0.2", 1000);
  EXPECT_EQ(rig.Request("127.0.0.2", AddUser("maria")), "");
  EXPECT_EQ(Names(rig.state()).back(), "maria");

  // A remote address keeps the rule of the address alone.
  ASSERT_EQ(rig.Request("127.0.0.3", EncodeMessage(LoginRequest{"admin", "x"})).substr(0, 1), "1");
  EXPECT_EQ(rig.Request("127.0.0.3", AddUser("nina")), "");
  EXPECT_EQ(Names(rig.state()).back(), "nina");
}

TEST(LocalIdentityTest, AConsoleRestoredAtALocalAddressLogsInAgain) {
  test::ServerRig rig;
  ASSERT_EQ(rig.Start(), ServerApp::StartResult::kStarted);
  rig.state().consoles.list.Restore({{"127.0.0.2", "admin"}});
  rig.peerOwners.SetLocal("127.0.0.2", 0);
  const std::vector<std::string> before = Names(rig.state());
  EXPECT_EQ(rig.Request("127.0.0.2", AddUser("intruder")), "");
  EXPECT_EQ(Names(rig.state()), before);
}

}  // namespace
}  // namespace sn::server
