#include "service/vc_count_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace sn::service {
namespace {

using namespace std::string_literals;

TEST(VcCountFile, ParsesTwoStepsAndRefusesEverythingElse) {
  struct Case {
    std::string text;
    int silence, voice;  // 0 0: refused
  };
  const Case cases[] = {
      {"4 2000", 4, 2000},
      {"8 1000", 8, 1000},
      {"8 1000\r\n", 8, 1000},  // trimmed of codes up to 32
      {"8   1000 ", 8, 1000},
      {"\t 8 1000", 0, 0},  // split at the first blank: only a tab before it
      {"1 65535", 1, 65535},
      {"+5 7", 5, 7},
      {"42000", 0, 0},  // no blank: no two numbers
      {"4 ", 0, 0},     // the blank is the last character
      {" 4", 0, 0},     // nothing before the blank
      {"4 2000 7", 0, 0},
      {"4 x", 0, 0},
      {"0 2000", 0, 0},  // a line would never end
      {"4 0", 0, 0},     // a line would never start
      {"4 65536", 0, 0},
      {"-4 2000", 0, 0},
      {"4 99999999999", 0, 0},
      {"4\x00 2000"s, 0, 0},
      {"", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<VcSteps> steps = ParseVcSteps(c.text);
    if (c.silence == 0) {
      EXPECT_FALSE(steps);
      continue;
    }
    ASSERT_TRUE(steps);
    EXPECT_EQ(steps->silenceStep, c.silence);
    EXPECT_EQ(steps->voiceStep, c.voice);
  }
}

TEST(VcCountFile, MissingFileIsCreatedWithTheDefaults) {
  test::TempDir dir;
  const VcStepsLoad load = LoadVcSteps(dir.path());
  EXPECT_TRUE(load.usable);
  EXPECT_EQ(load.steps.silenceStep, 4);
  EXPECT_EQ(load.steps.voiceStep, 2000);
  EXPECT_EQ(test::ReadWholeFile(dir / "count.txt"), "4 2000");
  EXPECT_EQ(test::ListFolder(dir.path()), std::vector<std::string>{"count.txt"});
  // A folder where nothing can be created: the defaults still apply.
  const VcStepsLoad nowhere = LoadVcSteps(dir / "no such folder");
  EXPECT_TRUE(nowhere.usable);
  EXPECT_EQ(nowhere.steps.voiceStep, 2000);
}

TEST(VcCountFile, UnusableFileGivesTheDefaultsAndSaysSo) {
  struct Case {
    const char* name;
    std::string content;  // "" with folder: count.txt is a folder
    bool folder;
    bool usable;
    int silence, voice;
  };
  const Case cases[] = {
      {"steps 8 1000", "8 1000", false, true, 8, 1000},
      {"19 bytes", "8 1000             ", false, true, 8, 1000},
      {"20 bytes", "8 1000              ", false, false, 4, 2000},
      {"no blank", "42000", false, false, 4, 2000},
      {"not numbers", "four two", false, false, 4, 2000},
      {"a step of 0", "0 2000", false, false, 4, 2000},
      {"empty", "", false, false, 4, 2000},
      {"cannot be read", "", true, false, 4, 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    if (c.folder) {
      std::filesystem::create_directory(dir / "count.txt");
    } else {
      test::WriteWholeFile(dir / "count.txt", c.content);
    }
    const VcStepsLoad load = LoadVcSteps(dir.path());
    EXPECT_EQ(load.usable, c.usable);
    EXPECT_EQ(load.steps.silenceStep, c.silence);
    EXPECT_EQ(load.steps.voiceStep, c.voice);
    if (!c.folder) {
      EXPECT_EQ(test::ReadWholeFile(dir / "count.txt"), c.content) << "left as it is";
    }
  }
}

// A pipe under the name is no file to wait on: the defaults apply at once, and it stays.
TEST(VcCountFile, APipeGivesTheDefaultsWithoutWaiting) {
  test::TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "count.txt").c_str(), 0644), 0);
  const VcStepsLoad load = LoadVcSteps(dir.path());
  EXPECT_FALSE(load.usable);
  EXPECT_EQ(load.steps.silenceStep, 4);
  EXPECT_EQ(load.steps.voiceStep, 2000);
  struct stat st {};
  ASSERT_EQ(::lstat((dir / "count.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
}  // namespace sn::service
