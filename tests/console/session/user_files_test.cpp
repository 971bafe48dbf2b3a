/*
 * Checks the small files the console keeps for a user, by writing them into a temporary folder and
 * comparing raw bytes, parsed texts and permission bits. conlan holds length-prefixed login dialog
 * texts that WriteConlan takes from the session and ReadConlan lays over the built-in defaults.
 * The remembered texts are single 1251 strings, cleaned up on reading and not on writing. The
 * folder tests cover where the configuration folder lies and how it is made.
 */
#include "console/session/user_files.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "common/text/text_codec.h"
#include "console/session/language_choice.h"
#include "login_reply_fixture.h"
#include "support/temp_dir.h"

namespace sn::console {
namespace {

using test::ReadWholeFile;
using test::TempDir;
using test::WriteWholeFile;

TEST(Conlan, TheBuiltInTableWritesExactlyTheEightRememberedTexts) {
  Session s;
  ApplyLanguage(s, "Русский");
  TempDir dir;
  ASSERT_TRUE(WriteConlan(dir / "conlan", s));
  EXPECT_EQ(ReadWholeFile(dir / "conlan"),
            test::ConlanEntries({"Русский", "Подключение к серверу", "Имя пользователя",
                                 "Пароль пользователя", "IP адрес или имя сервера:", "Подключиться",
                                 "Ошибка соединения.", "Неправильное имя или пароль!"}));
  struct stat st {};
  ASSERT_EQ(stat((dir / "conlan").c_str(), &st), 0);
  // The mask drops the file type bits; 0600 leaves reading and writing to the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(Conlan, ReadingOverlaysTheDialogTextsAndStopsAtAShortEntry) {
  TempDir dir;
  // Entry 3 empty: the label keeps its own caption; the file ends inside entry 6.
  std::string bytes =
      test::ConlanEntries({"English", "Connect", ""}) + test::ConlanEntries({"Password", "Server"});
  // A length byte of 20 with four bytes behind it: the half-read "Conn" must not reach the button,
  // which keeps its default, as do the texts after it.
  bytes += std::string(1, 20) + "Conn";
  WriteWholeFile(dir / "conlan", bytes);
  LoginDialogTexts t;
  ReadConlan(dir / "conlan", t);
  EXPECT_EQ(t.rememberedLanguage, "English");
  EXPECT_EQ(t.caption, "Connect");
  EXPECT_EQ(t.userLabel, "Имя пользователя:");
  EXPECT_EQ(t.passwordLabel, "Password");
  EXPECT_EQ(t.serverLabel, "Server");
  EXPECT_EQ(t.connectButton, "Подключиться");
  EXPECT_EQ(t.loginRefusedText, "Неправильное имя или пароль!");
}

TEST(Conlan, NoFileKeepsTheDefaults) {
  TempDir dir;
  LoginDialogTexts t;
  // A value other than the default shows that ReadConlan itself sets the remembered language when
  // there is no file.
  t.rememberedLanguage = "x";
  ReadConlan(dir / "conlan", t);
  EXPECT_EQ(t.rememberedLanguage, "Русский");
  EXPECT_EQ(t.connectErrorText, "Ошибка соединения.");
}

TEST(RememberedText, IsWrittenAsTypedIn1251AndReadTrimmed) {
  TempDir dir;
  ASSERT_TRUE(WriteRememberedText(dir / "user", " Иванов "));
  EXPECT_EQ(ReadWholeFile(dir / "user"), Utf8ToCp1251(" Иванов "));
  EXPECT_EQ(ReadRememberedText(dir / "user"), "Иванов");
  // 11 counts the six letters, the NUL and the four bytes after it; reading must end at the NUL.
  WriteWholeFile(dir / "host", std::string("server\0junk", 11));
  EXPECT_EQ(ReadRememberedText(dir / "host"), "server");
  WriteWholeFile(dir / "blank", "    ");
  EXPECT_EQ(ReadRememberedText(dir / "blank"), "");
  EXPECT_EQ(ReadRememberedText(dir / "missing"), "");
  WriteWholeFile(dir / "long", std::string(300, 'a'));
  // Of the 300 bytes on disk at most 255 are taken.
  EXPECT_EQ(ReadRememberedText(dir / "long").size(), 255u);
}

TEST(ConsoleConfigFolder, FollowsXdgConfigHomeAndIsPrivate) {
  TempDir dir;
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  // Copied before setenv, which may invalidate the pointer getenv returned.
  const std::string keep = saved ? saved : "";
  setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
  const std::string folder = ConsoleConfigFolder();
  // The environment belongs to the whole process, so it is restored before the first ASSERT, which
  // could leave the test early.
  if (saved)
    setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(folder, dir / "Sonaro");
  ASSERT_TRUE(EnsureConsoleConfigFolder(folder));
  struct stat st {};
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// A configuration home that does not exist yet is made with the folder; a file in the way is
// not replaced.
TEST(ConsoleConfigFolder, IsMadeWithItsMissingParentsButNotOverAFile) {
  TempDir dir;
  WriteWholeFile(dir / "file", "kept");
  EXPECT_TRUE(EnsureConsoleConfigFolder(dir / "home/.config/Sonaro"));
  for (const char* made : {"home", "home/.config", "home/.config/Sonaro"}) {
    struct stat st {};
    ASSERT_EQ(stat((dir / made).c_str(), &st), 0) << made;
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << made;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << made;
  }
  EXPECT_FALSE(EnsureConsoleConfigFolder(dir / "file"));
  // Here the file stands where a parent folder would have to be, so the path cannot be made
  // either.
  EXPECT_FALSE(EnsureConsoleConfigFolder(dir / "file/Sonaro"));
  EXPECT_FALSE(EnsureConsoleConfigFolder(""));
  EXPECT_EQ(ReadWholeFile(dir / "file"), "kept");
}

}  // namespace
}  // namespace sn::console
