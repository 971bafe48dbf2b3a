// The scripts a new user runs first, with the package query, apt-get, sudo, id and cmake
// stubbed on PATH: what scripts/install and scripts/install-deps decide on a machine that
// lacks packages, and that --help only shows the usage.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

#include "commands/command_run.h"
#include "support/temp_dir.h"

namespace sn::test {
namespace {

namespace fs = std::filesystem;

const std::string kScripts = std::string(SN_SOURCE_DIR) + "/scripts/";

// Each stub notes its command line in $STUB_LOG.
constexpr const char* kStubs[][2] = {
    // Installed unless named in $STUB_MISSING, as `dpkg-query -W -f=FORMAT PACKAGE` answers.
    {"dpkg-query",
     "for p; do :; done\n"
     "grep -qx \"$p\" \"$STUB_MISSING\" && exit 1\n"
     "printf 'install ok installed'\n"},
    {"apt-get", "echo \"apt-get $*\" >>\"$STUB_LOG\"\n[ -z \"$STUB_APT_FAILS\" ]\n"},
    {"sudo", "echo \"sudo $*\" >>\"$STUB_LOG\"\nexec \"$@\"\n"},
    {"id", "[ \"$1\" = -u ] && { echo \"$STUB_UID\"; exit 0; }\nexec /usr/bin/id \"$@\"\n"},
    // The build stops at once: what matters is whether it was reached.
    {"cmake", "echo \"cmake $*\" >>\"$STUB_LOG\"\nexit 1\n"},
};

class ScriptsTest : public ::testing::Test {
 protected:
  ScriptsTest() {
    fs::create_directories(dir / "stubs");
    for (const auto& [name, body] : kStubs) {
      WriteWholeFile(dir / "stubs/" + name, std::string("#!/bin/sh\n") + body);
      ::chmod((dir / "stubs/" + name).c_str(), 0755);
    }
    // Everything else of this machine's PATH, but the stubbed commands and sudo.
    fs::create_directories(dir / "tools");
    std::istringstream path(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    std::set<std::string> skip = {"sudo"};
    for (const auto& [name, body] : kStubs) skip.insert(name);
    for (std::string folder; std::getline(path, folder, ':');) {
      std::error_code ec;
      for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (skip.count(name)) continue;
        fs::create_symlink(entry.path(), dir / "tools/" + name, ec);  // the first one wins
      }
    }
    WriteWholeFile(dir / "missing", "");
  }

  // `missing`: packages the query reports absent; `uid` 0 is root; `sudo`: whether there is one.
  CommandResult Run(const std::vector<std::string>& argv, const std::string& missing,
                    const std::string& uid, bool sudo, bool aptFails = false) {
    WriteWholeFile(dir / "missing", missing);
    WriteWholeFile(dir / "log", "");
    std::string path = dir / "tools";
    if (sudo) {
      path = dir / "stubs:" + path;
    } else {
      fs::create_directories(dir / "nosudo");
      for (const auto& [name, body] : kStubs)
        if (std::string(name) != "sudo")
          fs::copy_file(dir / "stubs/" + name, dir / "nosudo/" + name,
                        fs::copy_options::overwrite_existing);
      path = dir / "nosudo:" + path;
    }
    return RunCommand(argv, {"PATH=" + path, "HOME=" + dir.path(), "STUB_LOG=" + dir / "log",
                             "STUB_MISSING=" + dir / "missing", "STUB_UID=" + uid,
                             std::string("STUB_APT_FAILS=") + (aptFails ? "1" : ""),
                             "SN_BUILD_DIR=" + dir / "build"});
  }
  std::string Log() const { return ReadWholeFile(dir / "log"); }
  std::vector<std::string> Install() const {
    return {"bash", kScripts + "install", dir / "root", "--no-system-files"};
  }

  TempDir dir;
};

const std::string kInstallCmake = "install -y -qq --no-install-recommends cmake\n";

TEST_F(ScriptsTest, InstallBuildsAtOnceWhenNothingIsMissing) {
  const CommandResult run = Run(Install(), "", "0", true);
  EXPECT_NE(run.status, 0);  // the stubbed build fails
  EXPECT_EQ(Log().rfind("cmake -S " + std::string(SN_SOURCE_DIR), 0), 0u) << Log();
  EXPECT_EQ(Log().find("apt-get"), std::string::npos);
}

TEST_F(ScriptsTest, InstallRefusesToRebuildASanitizerBuild) {
  fs::create_directories(dir / "build");
  WriteWholeFile(dir / "build/CMakeCache.txt", "SN_SANITIZE:BOOL=ON\n");
  const CommandResult run = Run(Install(), "", "0", true);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("is a sanitizer build"), std::string::npos) << run.err;
  EXPECT_EQ(Log().find("cmake -S"), std::string::npos) << Log();
}

TEST_F(ScriptsTest, InstallInstallsTheMissingPackagesBeforeItBuilds) {
  struct Case {
    const char* uid;
    const char* expectedLog;
  };
  const std::string build = "cmake -S " + std::string(SN_SOURCE_DIR);
  for (const Case& c : {Case{"0", "apt-get update -qq\napt-get "},
                        Case{"1000",
                             "sudo apt-get update -qq\napt-get update -qq\n"
                             "sudo apt-get "}}) {
    SCOPED_TRACE(c.uid);
    const CommandResult run = Run(Install(), "cmake\n", c.uid, true);
    EXPECT_NE(run.status, 0);
    const std::string log = Log();
    EXPECT_EQ(log.rfind(c.expectedLog, 0), 0u) << log;
    const size_t install = log.find("apt-get " + kInstallCmake);
    ASSERT_NE(install, std::string::npos) << log;
    EXPECT_GT(log.find(build), install) << log;
    EXPECT_NE(run.out.find("Installing: cmake"), std::string::npos) << run.out;
  }
}

TEST_F(ScriptsTest, WithoutSudoOrAptGetInstallStopsNamingTheCommand) {
  const CommandResult noSudo = Run(Install(), "cmake\nninja-build\n", "1000", false);
  EXPECT_EQ(noSudo.status, 1);
  EXPECT_EQ(Log(), "");  // nothing installed, nothing built
  EXPECT_NE(noSudo.err.find("missing: cmake ninja-build"), std::string::npos) << noSudo.err;
  EXPECT_NE(noSudo.err.find("no sudo"), std::string::npos) << noSudo.err;
  EXPECT_NE(noSudo.err.find("  " + kScripts + "install-deps\n"), std::string::npos) << noSudo.err;
  EXPECT_NE(noSudo.err.find("run scripts/install again"), std::string::npos) << noSudo.err;

  const CommandResult aptFails = Run(Install(), "cmake\n", "0", true, true);
  EXPECT_EQ(aptFails.status, 1);
  EXPECT_EQ(Log().find("cmake -S"), std::string::npos) << Log();
  EXPECT_NE(aptFails.err.find("apt-get update && apt-get install --no-install-recommends cmake"),
            std::string::npos)
      << aptFails.err;
}

TEST_F(ScriptsTest, InstallDepsCheckOnlyNamesWhatIsMissing) {
  const CommandResult missing =
      Run({"bash", kScripts + "install-deps", "--check"}, "sqlite3\n", "0", true);
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "Missing Debian packages: sqlite3\n");
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(Run({"bash", kScripts + "install-deps", "--check"}, "", "0", true).status, 0);
}

TEST_F(ScriptsTest, EveryScriptShowsItsUsageAndDoesNothingElse) {
  for (const char* script : {"build", "demo", "install", "install-deps", "test"}) {
    SCOPED_TRACE(script);
    const CommandResult run = Run({"bash", kScripts + script, "--help"}, "cmake\n", "0", true);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind(std::string("Usage: scripts/") + script, 0), 0u) << run.out;
    EXPECT_EQ(run.out.find("set -euo"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Log(), "");
  }
}

}  // namespace
}  // namespace sn::test
