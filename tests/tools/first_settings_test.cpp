/*
 * Checks how the first settings file of an installation is made, at three levels.
 * CreateFirstSettings is called directly for its outcome and the file it writes, FirstSettingsMain
 * for its handling of arguments, and the built program is run through a shell for its exit status
 * and output. ReadData loads the written file through the ordinary settings reader, so writer and
 * reader are tested together. Each test starts from a fresh folder, because an existing settings
 * file is never replaced.
 */
#include "tools/first_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "common/audio/codec_enumeration.h"
#include "common/settings/password_hash.h"
#include "common/settings/settings_file.h"
#include "support/temp_dir.h"

namespace sn::tools {
namespace {

// A failed read is recorded but does not stop the test, so the caller gets its SettingsData back
// either way.
SettingsData ReadData(const std::string& path) {
  SettingsData s;
  std::string error;
  EXPECT_EQ(ReadSettingsFile(path, s, error), SettingsResult::kOk) << error;
  return s;
}

TEST(FirstSettings, WritesTheSettingsOfANewInstallation) {
  test::TempDir root;
  const auto r =
      CreateFirstSettings({root.path(), std::string("Начало 1"), PasswordHashLimits::Minimum()});
  ASSERT_EQ(r.outcome, FirstSettingsOutcome::kCreated) << r.error;
  EXPECT_EQ(r.dataPath, root / "SNManager/data");
  // A password was passed in, so there is none to report back.
  EXPECT_TRUE(r.generatedPassword.empty());

  const SettingsData s = ReadData(r.dataPath);
  ASSERT_EQ(s.users.size(), 1u);
  const UserData& admin = s.users[0];
  EXPECT_EQ(admin.name, "Administrator");
  // The file holds a hash and not the text, so the password is checked by verifying it. Its
  // Cyrillic letters show that it need not be ASCII.
  EXPECT_TRUE(IsPasswordHash(admin.password));
  EXPECT_TRUE(VerifyPassword(admin.password, "Начало 1"));
  EXPECT_TRUE(admin.active && admin.online && admin.settings && admin.deleteRecords);
  EXPECT_EQ(admin.allowedLines, "");
  EXPECT_EQ(s.general.recFolder, root.path() + "/SNManager");
  EXPECT_EQ(s.general.dbFolder, root.path() + "/SNManager");
  EXPECT_EQ(s.general.sizeLimit, 100);
  EXPECT_EQ(s.general.keepDays, 0);
  EXPECT_EQ(s.general.numberMode, 0);
  EXPECT_EQ(s.general.recFilter, 0);
  EXPECT_TRUE(s.general.useDb);
  EXPECT_TRUE(s.general.logging);
  EXPECT_EQ(*s.fmt1, NativeFormat(CodecList::kList1));
  EXPECT_EQ(*s.fmt2, NativeFormat(CodecList::kList2));
  struct stat st {};
  // The mask 0777 drops the file type bits from the mode. What remains must be 0600: the file
  // holds a password hash, so only its owner may read it.
  ASSERT_EQ(::stat(r.dataPath.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(FirstSettings, GeneratesAPasswordWhenNoneIsGiven) {
  test::TempDir root;
  // nullopt asks for a generated password, which the result carries in clear text, since the file
  // keeps just the hash.
  const auto r = CreateFirstSettings({root.path(), std::nullopt, PasswordHashLimits::Minimum()});
  ASSERT_EQ(r.outcome, FirstSettingsOutcome::kCreated) << r.error;
  EXPECT_EQ(r.generatedPassword.size(), 16u);
  EXPECT_TRUE(VerifyPassword(ReadData(r.dataPath).users[0].password, r.generatedPassword));
  EXPECT_NE(GeneratePassword(), GeneratePassword());
}

TEST(FirstSettings, NeverOverwritesAnExistingFile) {
  test::TempDir root;
  ASSERT_EQ(CreateFirstSettings({root.path(), "one", PasswordHashLimits::Minimum()}).outcome,
            FirstSettingsOutcome::kCreated);
  // The second call brings another password, so comparing the bytes would show even a change to
  // the hash alone.
  const std::string first = test::ReadWholeFile(root / "SNManager/data");
  const auto again = CreateFirstSettings({root.path(), "two", PasswordHashLimits::Minimum()});
  EXPECT_EQ(again.outcome, FirstSettingsOutcome::kExists);
  EXPECT_EQ(test::ReadWholeFile(root / "SNManager/data"), first);
}

TEST(FirstSettings, RefusesBadInput) {
  test::TempDir root;
  // The root must be there already; it is not created.
  EXPECT_EQ(CreateFirstSettings({root / "nowhere", "pw", PasswordHashLimits::Minimum()}).outcome,
            FirstSettingsOutcome::kFailed);
  // An empty password is an error and not a request to generate one, which is what nullopt means.
  EXPECT_EQ(CreateFirstSettings({root.path(), "", PasswordHashLimits::Minimum()}).outcome,
            FirstSettingsOutcome::kFailed);
  EXPECT_FALSE(test::FileExists(root / "SNManager/data"));

  std::ostringstream out, err;
  // These arrays have no closing null, so the count passed in is what bounds them. It includes the
  // program name: 1 here, then 3 for an option without its value and for an unknown option.
  const char* noRoot[] = {"sn-first-settings"};
  EXPECT_EQ(FirstSettingsMain(1, noRoot, out, err), 1);
  const char* noValue[] = {"sn-first-settings", root.path().c_str(), "--admin-password"};
  EXPECT_EQ(FirstSettingsMain(3, noValue, out, err), 1);
  const char* unknown[] = {"sn-first-settings", root.path().c_str(), "--force"};
  EXPECT_EQ(FirstSettingsMain(3, unknown, out, err), 1);
  EXPECT_FALSE(test::FileExists(root / "SNManager/data"));
}

// The installed command, as a real process: its exit status and what it printed.
std::pair<int, std::string> RunCommand(const std::string& args) {
  // The shell splits `args` into words, so a path in it must hold no blanks or quotes. Error
  // output is dropped, which keeps it out of the text compared.
  const std::string command = test::BinaryDir() + "/sn-first-settings " + args + " 2>/dev/null";
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return {-1, ""};
  std::string out;
  char buffer[256];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  // pclose waits for the command and gives its wait status, which has to be decoded. A command
  // that did not exit by itself gives -1, as does a failed popen.
  const int status = ::pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(FirstSettingsCommand, CreatesOnceAndPrintsTheGeneratedPasswordOnce) {
  test::TempDir root;
  const auto [status, out] = RunCommand(root.path());
  ASSERT_EQ(status, 0) << out;
  const std::string marker = "Administrator password: ";
  const size_t at = out.find(marker);
  ASSERT_NE(at, std::string::npos) << out;
  // The password may be shown once only, so a second marker fails the test.
  EXPECT_EQ(out.find(marker, at + 1), std::string::npos);
  // A generated password is 16 characters long, so that many are cut out after the marker.
  const std::string password = out.substr(at + marker.size(), 16);
  const std::string written = test::ReadWholeFile(root / "SNManager/data");
  SettingsData s = ReadData(root / "SNManager/data");
  EXPECT_TRUE(VerifyPassword(s.users[0].password, password));

  // With the file already there the command exits with 2, prints no password and leaves the bytes
  // as they were. Bad arguments give 1 instead, as RefusesBadInput shows.
  const auto [again, againOut] = RunCommand(root.path() + " --admin-password other");
  EXPECT_EQ(again, 2);
  EXPECT_EQ(againOut.find(marker), std::string::npos);
  EXPECT_EQ(test::ReadWholeFile(root / "SNManager/data"), written);
}

TEST(FirstSettingsCommand, Help) {
  const auto [status, out] = RunCommand("--help");
  EXPECT_EQ(status, 0);
  EXPECT_NE(out.find("Usage: sn-first-settings ROOT"), std::string::npos);
}

}  // namespace
}  // namespace sn::tools
