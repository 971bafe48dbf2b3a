/*
 * Runs EndSession against a fake data server and checks what it leaves behind: the bytes sent, the
 * conlan file, the temporary copies and the password in the session. The cases are a server that
 * takes the leave, a port where it fails, and a session without a login. conlan is written only
 * when the leave went out, while the password is emptied in both cases that start with one.
 */
#include "console/session/session_exit.h"

#include <gtest/gtest.h>

#include "console/session/language_choice.h"
#include "console/session/user_files.h"
#include "fake_data_server.h"
#include "support/loopback.h"
#include "support/temp_dir.h"

namespace sn::console {
namespace {

using namespace std::chrono_literals;

Session LoggedInSession() {
  Session s;
  ApplyLanguage(s, "Русский");
  s.loggedIn = true;
  s.serverHost = "127.0.0.1";
  s.loginPassword = "secret";
  return s;
}

TEST(EndSession, SendsTheLeaveThenWritesConlanAndDropsThePlaybackCopies) {
  test::FakeDataServer server;
  test::TempDir dir;
  test::WriteWholeFile(dir / "copy.wav", "RIFF");
  Session s = LoggedInSession();
  s.tempFiles = {dir / "copy.wav"};
  // "Sonaro" has not been made at this point, so conlan can appear only if EndSession makes the
  // folder too.
  const ExitReport r = EndSession(s, server.port(), dir / "Sonaro", 2000ms);
  EXPECT_TRUE(r.leaveSent) << r.error;
  EXPECT_TRUE(r.conlanWritten);
  ASSERT_TRUE(server.WaitForRequests('j', 1));
  // The length 2 is needed because the request ends in a NUL, which a string built from the bare
  // literal would lose.
  EXPECT_EQ(server.RequestsOf('j')[0].bytes, std::string("j\0", 2));
  EXPECT_TRUE(test::FileExists(dir / "Sonaro/conlan"));
  EXPECT_FALSE(test::FileExists(dir / "copy.wav"));
  EXPECT_TRUE(s.loginPassword.empty());
}

TEST(EndSession, AFailedLeaveKeepsTheOldConlan) {
  test::TempDir dir;
  ASSERT_TRUE(EnsureConsoleConfigFolder(dir / "Sonaro"));
  test::WriteWholeFile(dir / "Sonaro/conlan", "old");
  Session s = LoggedInSession();
  const ExitReport r = EndSession(s, test::UnusedLoopbackPort(), dir / "Sonaro", 1000ms);
  EXPECT_FALSE(r.leaveSent);
  EXPECT_FALSE(r.error.empty());
  EXPECT_EQ(test::ReadWholeFile(dir / "Sonaro/conlan"), "old");
  EXPECT_TRUE(s.loginPassword.empty());
}

TEST(EndSession, WithoutALoginNothingIsSent) {
  test::FakeDataServer server;
  test::TempDir dir;
  Session s;
  const ExitReport r = EndSession(s, server.port(), dir / "Sonaro", 1000ms);
  EXPECT_FALSE(r.leaveSent);
  EXPECT_FALSE(test::FileExists(dir / "Sonaro/conlan"));
  server.Stop();
  EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
}  // namespace sn::console
