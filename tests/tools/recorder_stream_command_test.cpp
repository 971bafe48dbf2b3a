#include "tools/recorder_stream_command.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "support/temp_dir.h"

namespace sn::tools {
namespace {

struct CommandRun {
  int status;
  std::string out, err;
};
CommandRun RunCommand(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  FakeClock clock;
  const int status = RunRecorderStreamCommand(args, out, err, clock);
  return {status, out.str(), err.str()};
}

TEST(RecorderStreamCommand, WritesTheStreamNamedBySerial) {
  test::TempDir dir;
  test::WriteWholeFile(dir / "calls.txt", "line=3 start=0 length=0.5 tone=440\n");
  const CommandRun run =
      RunCommand({"--duration", "1", dir / "calls.txt", dir / "ZOVRAK_VA100001"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(test::ReadWholeFile(dir / "ZOVRAK_VA100001").size(), 8000u * 64u);
  // A custom idle pair shows on the idle lines of every frame.
  const CommandRun idle =
      RunCommand({"--family", "VA", "--idle", "54,d4", dir / "calls.txt", dir / "s"});
  EXPECT_EQ(idle.status, 0) << idle.err;
  const std::string s = test::ReadWholeFile(dir / "s");
  EXPECT_EQ(s.substr(4, 2), "\x54\xD4");
}

TEST(RecorderStreamCommand, UsageAndFailures) {
  test::TempDir dir;
  test::WriteWholeFile(dir / "calls.txt", "line=3 start=0 length=0.5 tone=440\n");
  test::WriteWholeFile(dir / "bad.txt", "line=3 start=0 tone=440\n");
  test::WriteWholeFile(dir / "five.txt", "line=5 start=0 length=0.5 tone=440\n");
  test::WriteWholeFile(dir / "nine.txt", "line=9 start=0 length=0.5 tone=440\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* errorPart;
  };
  const std::vector<Case> cases = {
      {{dir / "calls.txt", dir / "out"}, 2, "OUTPUT is not named by a serial"},
      {{"--family", "VX", dir / "calls.txt", dir / "out"}, 2, "--family takes VA, VB or VC"},
      {{"--idle", "FF", dir / "calls.txt", dir / "ZOVRAK_VA100001"}, 2, "--idle takes"},
      {{"--bogus"}, 2, "unknown option --bogus"},
      {{dir / "calls.txt"}, 2, "a SCRIPT and an OUTPUT are needed"},
      {{dir / "missing.txt", dir / "ZOVRAK_VA100001"}, 1, "cannot be read"},
      {{dir / "bad.txt", dir / "ZOVRAK_VA100001"}, 1, "line 1: length= is missing"},
      {{"--serial", "ZOVRAK_VB100001", dir / "five.txt", dir / "out"},
       1,
       "line 1: a VB recorder has lines 1 to 4"},
      {{dir / "nine.txt", dir / "ZOVRAK_VC100001"}, 1, "line 1: a VC recorder has lines 1 to 8"},
      {{"--idle", "FF,00", dir / "calls.txt", dir / "ZOVRAK_VA100001"}, 1, "may not hold 0xFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.errorPart);
    const CommandRun run = RunCommand(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.errorPart), std::string::npos) << run.err;
  }
}

TEST(RecorderStreamCommand, HelpFromTheInstalledProgram) {
  const std::string command = test::BinaryDir() + "/sn-recorder-stream --help";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buf[4096];
  while (size_t n = std::fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  EXPECT_EQ(::pclose(pipe), 0);
  EXPECT_NE(out.find("Usage: sn-recorder-stream"), std::string::npos);
  EXPECT_NE(out.find("line=3 start=2 length=5 tone=440"), std::string::npos);
}

}  // namespace
}  // namespace sn::tools
