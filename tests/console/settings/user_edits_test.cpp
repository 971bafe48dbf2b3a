/*
 * Checks how an administrator's edits of the user list are judged, sent and carried into the
 * session. CheckUserDialog and CheckPasswordChange return either a number, for a refusal, or the
 * request to send; the matching Apply function then updates the session. The request has to be
 * built before the session is changed, since the check reads the session's current names. The last
 * test runs add, rename, password change and delete in turn on one session and compares the bytes
 * the fake server got.
 */
#include "console/settings/user_edits.h"

#include <gtest/gtest.h>

#include "console/server_requests.h"
#include "fake_data_server.h"
#include "login_reply_fixture.h"

namespace sn::console {
namespace {

using test::FakeDataServer;
using test::Field;

// The logged-in user is entry 0, so renaming that entry must also change loginName. The entries
// have no passwords; only loginPassword is set.
Session Users() {
  Session s;
  s.isAdmin = true;
  s.loginName = "Administrator";
  s.loginPassword = "pw";
  for (const char* name : {"Administrator", "ivanov", "petrov"}) {
    UserData u;
    u.name = name;
    s.users.push_back(u);
  }
  return s;
}

TEST(UserEdits, TheDialogsRefuseWithTheirTexts) {
  const Session s = Users();
  struct Case {
    bool add;
    int selected;
    std::string name;
    int text;
  };
  // Entry 2 is "petrov", so " ivanov " collides with entry 1 once trimmed. A name of blanks counts
  // as empty.
  for (const Case& c : {Case{true, -1, "ivanov", 146}, Case{false, 2, " ivanov ", 146},
                        Case{true, -1, "  ", 147}, Case{false, 1, "", 147}}) {
    UserDialogInput in;
    in.addMode = c.add;
    in.selected = c.selected;
    in.name = c.name;
    const UserDialogOutcome out = CheckUserDialog(s, in);
    ASSERT_TRUE(std::holds_alternative<int>(out)) << c.name;
    EXPECT_EQ(std::get<int>(out), c.text) << c.name;
  }
  // Keeping one's own name in change mode is no duplicate.
  UserDialogInput same;
  same.selected = 1;
  same.name = "ivanov";
  EXPECT_TRUE(std::holds_alternative<ChangeUserRequest>(CheckUserDialog(s, same)));

  EXPECT_EQ(std::get<int>(CheckPasswordChange(s, "ivanov", "bad", "a", "a")), 142);
  // The current password is trimmed and accepted, so the refusal comes from the two new ones
  // differing.
  EXPECT_EQ(std::get<int>(CheckPasswordChange(s, "ivanov", " pw ", "a", "b")), 143);
  // A name that is not in the list gives 0, even with the right password.
  EXPECT_EQ(std::get<int>(CheckPasswordChange(s, "nobody", "pw", "a", "a")), 0);
}

TEST(UserEdits, RequestsMatchTheirBytesAndTheSessionFollows) {
  FakeDataServer server;
  for (char letter : {'e', 'f', 'g', 'h'}) server.Silent(letter);
  const ServerAddress to{"127.0.0.1", server.port()};
  Session s = Users();

  UserDialogInput add;
  add.addMode = true;
  add.name = " Сидоров ";
  add.password = " secret ";
  add.active = true;
  add.deleteRecords = true;
  add.allowedLines = " 101,102 ";
  add.description = "Смена 2";
  SendRequest(to, std::get<AddUserRequest>(CheckUserDialog(s, add)));
  ApplyUserDialog(s, add);
  ASSERT_EQ(s.users.size(), 4u);
  // The new password goes to the server but is not kept in the session's list.
  EXPECT_TRUE(s.users[3].password.empty());

  UserDialogInput rename;
  rename.selected = 0;
  rename.name = "Admin";
  rename.active = rename.online = rename.settings = rename.deleteRecords = true;
  // The request must carry the old name as well, which ApplyUserDialog overwrites in the next
  // step.
  SendRequest(to, std::get<ChangeUserRequest>(CheckUserDialog(s, rename)));
  ApplyUserDialog(s, rename);
  EXPECT_EQ(s.loginName, "Admin");
  EXPECT_EQ(s.users[0].name, "Admin");

  const auto change =
      std::get<ChangePasswordRequest>(CheckPasswordChange(s, "Admin", "pw", " new ", "new"));
  SendRequest(to, change);
  ApplyPasswordChange(s, change);
  EXPECT_EQ(s.loginPassword, "new");

  SendRequest(to, DeleteUserRequest{"ivanov"});
  EXPECT_TRUE(RemoveUser(s, "ivanov"));
  EXPECT_FALSE(RemoveUser(s, "Admin"));  // never the administrator

  for (char letter : {'e', 'f', 'g', 'h'}) ASSERT_TRUE(server.WaitForRequests(letter, 1));
  // "1001" is the four flags: active and deleteRecords were set, online and settings, the two in
  // the middle, were not. Names, password and lines arrive trimmed.
  EXPECT_EQ(server.RequestsOf('f')[0].bytes, std::string("f\0", 2) + Field("Сидоров", 100) +
                                                 Field("secret", 100) + "1001" +
                                                 Field("101,102", 500) + Field("Смена 2", 100));
  // A rename sends the old name and the new one, and no password.
  EXPECT_EQ(server.RequestsOf('h')[0].bytes, std::string("h\0", 2) + Field("Administrator", 100) +
                                                 Field("Admin", 100) + "1111" + Field("", 500) +
                                                 Field("", 100));
  EXPECT_EQ(server.RequestsOf('e')[0].bytes,
            std::string("e\0", 2) + Field("Admin", 100) + Field("new", 100));
  EXPECT_EQ(server.RequestsOf('g')[0].bytes, std::string("g\0", 2) + Field("ivanov", 100));
}

}  // namespace
}  // namespace sn::console
