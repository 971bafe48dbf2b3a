#include "server/requests/user_admin.h"

#include <gtest/gtest.h>

#include "common/protocol/login_messages.h"
#include "common/protocol/message_codec.h"
#include "common/settings/password_hash.h"
#include "common/settings/settings_file.h"
#include "server_rig.h"

namespace sn::server {
namespace {

UserData User(const std::string& name, const std::string& password = "") {
  UserData u;
  u.name = name;
  u.password = password;
  u.active = true;
  return u;
}

std::vector<std::string> Names(const std::vector<UserData>& users) {
  std::vector<std::string> names;
  for (const UserData& u : users) names.push_back(u.name);
  return names;
}

TEST(UserListChangeTest, RefusalsLeaveTheListAsItWas) {
  const std::vector<UserData> list = {User("admin", "a"), User("ivan", "i"), User("ivan", "j")};
  UserData renamed = User("ivan");
  renamed.settings = true;
  struct Case {
    const char* what;
    std::function<bool(std::vector<UserData>&, std::string&)> change;
    bool done;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"add a new name",
       [](auto& u, auto& w) { return AddUser(u, User("olga"), w); },
       true,
       {"admin", "ivan", "ivan", "olga"}},
      {"add a name in the list",
       [](auto& u, auto& w) { return AddUser(u, User("ivan"), w); },
       false,
       {"admin", "ivan", "ivan"}},
      {"delete the first of two",
       [](auto& u, auto& w) { return DeleteUser(u, "ivan", w); },
       true,
       {"admin", "ivan"}},
      {"delete the administrator",
       [](auto& u, auto& w) { return DeleteUser(u, "admin", w); },
       false,
       {"admin", "ivan", "ivan"}},
      {"delete an unknown name",
       [](auto& u, auto& w) { return DeleteUser(u, "petr", w); },
       false,
       {"admin", "ivan", "ivan"}},
      {"rename to a free name",
       [](auto& u, auto& w) { return ChangeUser(u, "admin", User("boss"), w); },
       true,
       {"boss", "ivan", "ivan"}},
      {"rename to a taken name",
       [](auto& u, auto& w) { return ChangeUser(u, "admin", User("ivan"), w); },
       false,
       {"admin", "ivan", "ivan"}},
      {"change keeping its name",
       [&](auto& u, auto& w) { return ChangeUser(u, "ivan", renamed, w); },
       true,
       {"admin", "ivan", "ivan"}},
  };
  for (const Case& c : cases) {
    std::vector<UserData> users = list;
    std::string why;
    EXPECT_EQ(c.change(users, why), c.done) << c.what;
    EXPECT_EQ(Names(users), c.names) << c.what;
    EXPECT_EQ(why.empty(), c.done) << c.what;
    if (!c.done) {
      EXPECT_EQ(users, list) << c.what;
    }
  }
}

TEST(UserListChangeTest, TheOnlyUserIsNeverDeleted) {
  std::vector<UserData> users = {User("admin")};
  std::string why;
  EXPECT_FALSE(DeleteUser(users, "admin", why));
  EXPECT_EQ(users.size(), 1u);
}

TEST(UserListChangeTest, PasswordChangeReachesEveryUserOfTheNameAndChangeKeepsThePassword) {
  std::vector<UserData> users = {User("admin", "a"), User("ivan", "i"), User("ivan", "j")};
  std::string why;
  ASSERT_TRUE(ChangePassword(users, "ivan", "new", why));
  EXPECT_EQ(users[1].password, "new");
  EXPECT_EQ(users[2].password, "new");
  UserData changed = User("boss");
  changed.description = "Начальник";
  ASSERT_TRUE(ChangeUser(users, "admin", changed, why));
  EXPECT_EQ(users[0].name, "boss");
  EXPECT_EQ(users[0].description, "Начальник");
  EXPECT_EQ(users[0].password, "a");
}

class UserAdminServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(rig_.Start(), ServerApp::StartResult::kStarted);
    ASSERT_TRUE(LogIn("127.0.0.2", "admin", "x"));
    ASSERT_TRUE(LogIn("127.0.0.3", "ivan", "x"));  // holds the settings right only
  }

  bool LogIn(const std::string& from, const std::string& name, const std::string& password) {
    return rig_.Request(from, EncodeMessage(LoginRequest{name, password})) != "0";
  }

  std::vector<std::string> UserNames() {
    std::lock_guard lock(rig_.state().data.dataLock);
    return Names(rig_.state().data.settings.users);
  }

  SettingsData File() {
    SettingsData data;
    std::string error;
    EXPECT_EQ(ReadSettingsFile(rig_.managerDir() + "/data", data, error), SettingsResult::kOk);
    return data;
  }

  test::ServerRig rig_;
};

TEST_F(UserAdminServerTest, AddedUserLogsInAndItsPasswordIsStoredAsAHash) {
  AddUserRequest add;
  add.user = User("Мария", "секрет-1");
  add.user.online = true;
  add.user.description = std::string(120, 'd');
  EXPECT_EQ(rig_.Request("127.0.0.3", EncodeMessage(add)), "");  // no administrator: nothing
  EXPECT_EQ(UserNames(), (std::vector<std::string>{"admin", "ivan", "petr", "olga"}));

  EXPECT_EQ(rig_.Request("127.0.0.2", EncodeMessage(add)), "");
  EXPECT_EQ(UserNames(), (std::vector<std::string>{"admin", "ivan", "petr", "olga", "Мария"}));
  EXPECT_TRUE(LogIn("127.0.0.4", "Мария", "секрет-1"));

  const SettingsData file = File();
  ASSERT_EQ(file.users.size(), 5u);
  EXPECT_TRUE(IsPasswordHash(file.users[4].password));
  EXPECT_TRUE(file.users[4].online);
  EXPECT_EQ(file.users[4].description, std::string(100, 'd'));
  const std::string log = test::FileExists(rig_.managerDir() + "/SNService.log")
                              ? test::ReadWholeFile(rig_.managerDir() + "/SNService.log")
                              : "";
  EXPECT_EQ(log.find("секрет-1"), std::string::npos);

  // A second user of the same name is refused.
  AddUserRequest again;
  again.user = User("Мария", "другой");
  rig_.Request("127.0.0.2", EncodeMessage(again));
  EXPECT_EQ(UserNames().size(), 5u);
  EXPECT_FALSE(LogIn("127.0.0.4", "Мария", "другой"));
}

TEST_F(UserAdminServerTest, PasswordChangeReplacesTheOldPassword) {
  rig_.Request("127.0.0.2", EncodeMessage(ChangePasswordRequest{"ivan", "новый"}));
  EXPECT_TRUE(LogIn("127.0.0.5", "ivan", "новый"));
  EXPECT_FALSE(LogIn("127.0.0.5", "ivan", "x"));
  EXPECT_TRUE(IsPasswordHash(File().users[1].password));
}

TEST_F(UserAdminServerTest, AdministratorAndLastUserStayAndRenamesKeepNamesUnique) {
  rig_.Request("127.0.0.2", EncodeMessage(DeleteUserRequest{"admin"}));
  EXPECT_EQ(UserNames(), (std::vector<std::string>{"admin", "ivan", "petr", "olga"}));

  ChangeUserRequest rename;
  rename.oldName = "olga";
  rename.user = User("ivan");
  rig_.Request("127.0.0.2", EncodeMessage(rename));
  EXPECT_EQ(UserNames(), (std::vector<std::string>{"admin", "ivan", "petr", "olga"}));

  rename.user = User("Ольга");
  rename.user.settings = true;
  rig_.Request("127.0.0.2", EncodeMessage(rename));
  EXPECT_EQ(UserNames(), (std::vector<std::string>{"admin", "ivan", "petr", "Ольга"}));
  EXPECT_TRUE(LogIn("127.0.0.6", "Ольга", "x")) << "the password stays";

  for (const char* name : {"ivan", "petr", "Ольга"})
    rig_.Request("127.0.0.2", EncodeMessage(DeleteUserRequest{name}));
  EXPECT_EQ(UserNames(), (std::vector<std::string>{"admin"}));
  rig_.Request("127.0.0.2", EncodeMessage(DeleteUserRequest{"admin"}));
  EXPECT_EQ(UserNames(), (std::vector<std::string>{"admin"}));
  EXPECT_EQ(Names(File().users), (std::vector<std::string>{"admin"}));
}

TEST_F(UserAdminServerTest, ARequestCutShortChangesNothing) {
  const std::string bytes = EncodeMessage(DeleteUserRequest{"olga"});
  rig_.Request("127.0.0.2", bytes.substr(0, bytes.size() - 1));
  EXPECT_EQ(UserNames(), (std::vector<std::string>{"admin", "ivan", "petr", "olga"}));
}

}  // namespace
}  // namespace sn::server
