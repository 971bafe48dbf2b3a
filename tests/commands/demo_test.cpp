// scripts/demo on the built programs, twice on the same demo folder, each run stopped after
// a few seconds as Ctrl-C would stop it.
#include <gtest/gtest.h>

#include <sstream>

#include "commands/command_run.h"
#include "support/temp_dir.h"

namespace sn::test {
namespace {

std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) lines.push_back(line.substr(prefix.size()));
  return lines;
}

TEST(Demo, ASecondRunPrintsOnlyItsOwnCallsAndVbLinesCarryTheirToneDigits) {
  TempDir dir;
  const std::vector<std::string> env =
      ThisEnvironment({"SN_BIN_DIR=" + BinaryDir(), "SN_DEMO_DIR=" + dir / "demo"});
  // The demo keeps its install root in the folder "root" of its own folder.
  const std::string demoRoot = dir / "demo" + "/" + "root";
  const std::vector<std::string> demo = {"bash", std::string(SN_SOURCE_DIR) + "/scripts/demo",
                                         "--seconds", "14"};
  std::vector<std::vector<std::string>> rows, filed;
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    const CommandResult r = RunCommand(demo, env, 240);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.err.find("SNService: running on " + demoRoot + "/" +
                         "; recorders found: 3 (ZOVRAK_VA100001, ZOVRAK_VB100001, "
                         "ZOVRAK_VC100001)\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("SNService: stopped on "), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Broken pipe"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("tone digits of VB lines"), std::string::npos) << r.out;
    rows.push_back(LinesStartingWith(r.out, "demo: calls row: "));
    filed.push_back(LinesStartingWith(r.out, "demo: filed SNManager/VoiceData/"));
    EXPECT_EQ(filed.back().size(), rows.back().size()) << r.out;
    // Within 14 s the VB line "Охрана" has dialled 2125506 by tone; the line "Директор"
    // carries a plain tone and no number.
    bool dialled = false, plain = false;
    for (const std::string& row : rows.back()) {
      dialled = dialled || (row.rfind("Охрана | ", 0) == 0 && row.ends_with(" | 2125506"));
      plain = plain || (row.rfind("Директор | ", 0) == 0 && row.ends_with(" | -"));
    }
    EXPECT_TRUE(dialled && plain) << r.out;
  }

  // Together the two runs printed every row of the table once, in its order.
  const CommandResult table =
      RunCommand({"sqlite3", "-separator", " | ", demoRoot + "/SNManager/Records.mdb",
                  "SELECT CO, DATE, TIME, LENGTH, coalesce(nullif(NUMBER, ''), '-') FROM calls "
                  "ORDER BY rowid"},
                 ThisEnvironment());
  std::vector<std::string> both = rows[0];
  both.insert(both.end(), rows[1].begin(), rows[1].end());
  EXPECT_EQ(LinesStartingWith(table.out, ""), both);
  for (const std::string& f : filed[1])
    EXPECT_EQ(std::find(filed[0].begin(), filed[0].end(), f), filed[0].end()) << f;
}

}  // namespace
}  // namespace sn::test
