#include "tools/settings_command.h"

#include <gtest/gtest.h>

#include <sstream>

#include "common/settings/settings_file.h"
#include "support/temp_dir.h"
#include "tools/first_settings.h"

namespace sn::tools {
namespace {

struct CommandRun {
  int status;
  std::string out, err;
};
CommandRun RunSettings(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = RunSettingsCommand(args, out, err);
  return {status, out.str(), err.str()};
}

class SettingsCommandTest : public ::testing::Test {
 protected:
  SettingsCommandTest() {
    const auto r =
        CreateFirstSettings({root.path(), std::string("Секрет-1"), PasswordHashLimits::Minimum()});
    EXPECT_EQ(r.outcome, FirstSettingsOutcome::kCreated) << r.error;
    before = Read();
  }
  SettingsData Read() const {
    SettingsData s;
    std::string error;
    EXPECT_EQ(ReadSettingsFile(root / "SNManager/data", s, error), SettingsResult::kOk) << error;
    return s;
  }
  test::TempDir root;
  SettingsData before;
};

TEST_F(SettingsCommandTest, SetsTheNumberSourceAndKeepsEverythingElse) {
  const CommandRun run = RunSettings({root.path() + "/", "--number-source", "tone"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("number source:       tone: tone and pulse digits of VB lines"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("users:               \"Administrator\""), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find(before.users[0].password), std::string::npos);  // no hash shown
  SettingsData expected = before;
  expected.general.numberMode = 2;
  EXPECT_EQ(Read(), expected);

  // Shown without a change; set back.
  EXPECT_NE(RunSettings({root.path()}).out.find("tone and pulse"), std::string::npos);
  ASSERT_EQ(RunSettings({root.path(), "--number-source", "none"}).status, 0);
  EXPECT_EQ(Read(), before);
}

TEST_F(SettingsCommandTest, RefusesWhatItCannotDoAndChangesNothing) {
  test::TempDir empty;
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* errorPart;
  };
  const std::vector<Case> cases = {
      {{root.path(), "--number-source", "pulse"}, 2, "takes none, accounting, tone or cti"},
      {{root.path(), "--number-source"}, 2, "takes none, accounting, tone or cti"},
      {{root.path(), "--bogus"}, 2, "unknown option --bogus"},
      {{}, 2, "one ROOT is needed"},
      {{empty.path(), "--number-source", "tone"}, 1, "does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.errorPart);
    const CommandRun run = RunSettings(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.errorPart), std::string::npos) << run.err;
  }
  test::WriteWholeFile(root / "SNManager/data", "\x05");  // cut short
  const CommandRun damaged = RunSettings({root.path(), "--number-source", "tone"});
  EXPECT_EQ(damaged.status, 1);
  EXPECT_EQ(test::ReadWholeFile(root / "SNManager/data"), "\x05");
}

}  // namespace
}  // namespace sn::tools
