// Every program and tool answers --help with its usage and does nothing else; the programs
// that take no arguments refuse any other.
#include <gtest/gtest.h>

#include "commands/command_run.h"
#include "support/service_root.h"
#include "support/temp_dir.h"

namespace sn::test {
namespace {

TEST(ProgramHelp, EveryProgramPrintsItsUsageAndEnds) {
  for (const char* program : {"SNService", "SNManager", "SNLauncher", "Uninstall", "sn-calls-dbf",
                              "sn-cti-event", "sn-device-table", "sn-first-settings",
                              "sn-recorder-stream", "sn-settings", "sn-setup-root"}) {
    SCOPED_TRACE(program);
    for (const char* option : {"--help", "-h"}) {
      const CommandResult run =
          RunCommand({BinaryDir() + "/" + program, option}, ThisEnvironment());
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.out.rfind(std::string("Usage: ") + program + " ", 0), 0u) << run.out;
      EXPECT_EQ(run.err, "");
    }
  }
}

TEST(ProgramHelp, TheServiceAndTheManagerStartNoWorkOnArguments) {
  ServiceRoot root;
  root.Install(BinaryDir() + "/SNService", "SNService/SNService");
  root.Install(BinaryDir() + "/SNManager", "SNManager/SNManager");
  const std::vector<std::string> env = ThisEnvironment({"SONARO_REPLAY_DIR=" + root.notes()});
  for (const char* program : {"SNService/SNService", "SNManager/SNManager"}) {
    SCOPED_TRACE(program);
    const CommandResult help = RunCommand({root.root() + program, "--help"}, env);
    EXPECT_EQ(help.status, 0);
    const CommandResult bogus = RunCommand({root.root() + program, "--bogus"}, env);
    EXPECT_EQ(bogus.status, 2);
    EXPECT_NE(bogus.err.find("unexpected argument \"--bogus\""), std::string::npos) << bogus.err;
    EXPECT_NE(bogus.err.find("Usage: "), std::string::npos);
    EXPECT_EQ(bogus.out, "");
  }
  // Neither took its lock, wrote a log or started a companion.
  EXPECT_FALSE(FileExists(root.managerDir() + "/.locks"));
  EXPECT_FALSE(FileExists(root.managerDir() + "/SNService.log"));
  EXPECT_FALSE(FileExists(root.managerDir() + "/SNManager.log"));
}

}  // namespace
}  // namespace sn::test
