#include "platform/registry.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/autorun.h"
#include "support/temp_dir.h"

namespace sn {
namespace {

class RegistryTest : public ::testing::Test {
 protected:
  test::TempDir dir_;
  const std::string file_ = dir_ / "registry.conf";
  Registry registry_{file_};
};

TEST_F(RegistryTest, MissingFileKeyOrValueReadsAsNothing) {
  EXPECT_EQ(registry_.ReadText(Registry::kServiceKey, "trey"), std::nullopt);
  EXPECT_EQ(registry_.ReadNumberOrZero(Registry::kServiceKey, "trey"), 0u);
  test::WriteWholeFile(file_, "path=/opt/Sonaro4\n[SNConsole]\ntrey=1\n");
  EXPECT_EQ(registry_.ReadText(Registry::kServiceKey, "trey"), std::nullopt);
  EXPECT_EQ(registry_.ReadText(Registry::kTopKey, "trey"), std::nullopt);
  EXPECT_EQ(registry_.ReadText(Registry::kTopKey, "path"), "/opt/Sonaro4");
}

// A pipe under the file's name holds no values and is not waited on.
TEST_F(RegistryTest, APipeReadsAsNothing) {
  ASSERT_EQ(::mkfifo(file_.c_str(), 0644), 0);
  EXPECT_EQ(registry_.ReadText(Registry::kTopKey, "path"), std::nullopt);
  EXPECT_EQ(registry_.ReadNumberOrZero(Registry::kServiceKey, "trey"), 0u);
}

TEST_F(RegistryTest, NumbersAreDecimal32BitValues) {
  test::WriteWholeFile(file_,
                       "[SNService]\na=1\nb= 7 \nc=x\nd=-1\ne=4294967295\nf=4294967296\ng=\n");
  const std::vector<std::pair<std::string, std::optional<std::uint32_t>>> cases = {
      {"a", 1u},          {"b", 7u},           {"c", std::nullopt}, {"d", std::nullopt},
      {"e", 4294967295u}, {"f", std::nullopt}, {"g", std::nullopt}, {"h", std::nullopt}};
  for (const auto& [name, want] : cases)
    EXPECT_EQ(registry_.ReadNumber(Registry::kServiceKey, name), want) << name;
  EXPECT_EQ(registry_.ReadNumberOrZero(Registry::kServiceKey, "c"), 0u);
}

TEST_F(RegistryTest, WritesCreateKeysAndKeepEverythingElse) {
  test::WriteWholeFile(file_, "; kept comment\r\npath=/opt/Sonaro4\n\n[Other]\nx = y\n");
  ASSERT_TRUE(registry_.WriteNumber(Registry::kServiceKey, "startwithconsole", 1));
  ASSERT_TRUE(registry_.WriteNumber(Registry::kServiceKey, "trey", 0));
  ASSERT_TRUE(registry_.WriteText(Registry::kTopKey, "starttype", "manual"));
  ASSERT_TRUE(registry_.WriteNumber(Registry::kServiceKey, "startwithconsole", 0));
  EXPECT_EQ(test::ReadWholeFile(file_),
            "; kept comment\npath=/opt/Sonaro4\nstarttype=manual\n\n[Other]\nx = y\n"
            "[SNService]\nstartwithconsole=0\ntrey=0\n");
  EXPECT_EQ(registry_.ReadText("Other", "x"), " y");
  EXPECT_EQ(registry_.ReadNumber(Registry::kServiceKey, "trey"), 0u);

  ASSERT_TRUE(registry_.Remove(Registry::kServiceKey, "startwithconsole"));
  ASSERT_TRUE(registry_.Remove(Registry::kServiceKey, "never-there"));
  EXPECT_EQ(registry_.ReadText(Registry::kServiceKey, "startwithconsole"), std::nullopt);
  EXPECT_EQ(registry_.ReadNumber(Registry::kServiceKey, "trey"), 0u);
  // No temporary file is left beside it.
  EXPECT_EQ(test::ListFolder(dir_.path()), std::vector<std::string>{"registry.conf"});
}

TEST_F(RegistryTest, RefusesWhatWouldBreakTheFile) {
  std::string error;
  EXPECT_FALSE(registry_.WriteText(Registry::kServiceKey, "trey", "1\n[Evil]", &error));
  EXPECT_FALSE(error.empty());
  for (const char* name : {"", "a=b", "[x]", "a\nb", " trey"})
    EXPECT_FALSE(registry_.WriteText(Registry::kServiceKey, name, "1")) << name;
  EXPECT_FALSE(registry_.WriteText("SN]Service", "trey", "1"));
  EXPECT_FALSE(test::FileExists(file_));
  // Removing from a file that is not there needs no file.
  EXPECT_TRUE(registry_.Remove(Registry::kServiceKey, "trey"));
  EXPECT_FALSE(test::FileExists(file_));
  Registry nowhere(dir_ / "missing/registry.conf");
  EXPECT_FALSE(nowhere.WriteNumber(Registry::kServiceKey, "trey", 1, &error));
}

TEST_F(RegistryTest, ConcurrentWritersLoseNoValue) {
  // Processes, as the data server and the launcher would be, each adding its own values.
  constexpr int kWriters = 4;
  constexpr int kValues = 25;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      Registry mine(file_);
      bool ok = true;
      for (int v = 0; v < kValues; ++v)
        ok = mine.WriteNumber("W" + std::to_string(w), "v" + std::to_string(v),
                              static_cast<std::uint32_t>(v)) &&
             ok;
      _exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (int w = 0; w < kWriters; ++w)
    for (int v = 0; v < kValues; ++v)
      EXPECT_EQ(registry_.ReadNumber("W" + std::to_string(w), "v" + std::to_string(v)),
                static_cast<std::uint32_t>(v));
}

TEST(RegistryFile, EnvironmentOverridesTheDefault) {
  const char* saved = std::getenv("SONARO_REGISTRY");
  const std::string savedValue = saved ? saved : "";
  unsetenv("SONARO_REGISTRY");
  EXPECT_EQ(Registry::DefaultFile(), "/etc/Sonaro4/registry.conf");
  setenv("SONARO_REGISTRY", "/tmp/x/registry.conf", 1);
  EXPECT_EQ(Registry::DefaultFile(), "/tmp/x/registry.conf");
  EXPECT_EQ(Registry().file(), "/tmp/x/registry.conf");
  if (saved)
    setenv("SONARO_REGISTRY", savedValue.c_str(), 1);
  else
    unsetenv("SONARO_REGISTRY");
}

TEST(AutorunEntry, WritesTheLauncherWithTheLogonArgument) {
  test::TempDir dir;
  Autorun autorun(dir.path());
  EXPECT_FALSE(autorun.Exists());
  EXPECT_TRUE(autorun.Remove());  // nothing there is fine
  ASSERT_TRUE(autorun.Write("/opt/Sonaro4/SNService/SNLauncher"));
  EXPECT_EQ(autorun.EntryPath(), dir / "sonarolauncher.desktop");
  EXPECT_TRUE(autorun.Exists());
  EXPECT_EQ(autorun.ReadCommand(), "\"/opt/Sonaro4/SNService/SNLauncher\" /avto");
  const std::string text = test::ReadWholeFile(autorun.EntryPath());
  EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u);
  EXPECT_NE(text.find("\nType=Application\n"), std::string::npos);
  ASSERT_TRUE(autorun.Remove());
  EXPECT_FALSE(autorun.Exists());
  EXPECT_EQ(test::ListFolder(dir.path()), std::vector<std::string>{});

  std::string error;
  EXPECT_FALSE(autorun.Write("SNService/SNLauncher", &error));
  EXPECT_FALSE(autorun.Write("/opt/a\nExec=/bin/sh", &error));
  EXPECT_FALSE(autorun.Exists());
}

TEST(AutorunEntry, QuotesPathsAsDesktopEntriesWant) {
  EXPECT_EQ(Autorun::ExecLine("/opt/Sonaro 4/SNService/SNLauncher"),
            "\"/opt/Sonaro 4/SNService/SNLauncher\" /avto");
  // '$' gets one backslash in the quotes, and that backslash is doubled in the value.
  EXPECT_EQ(Autorun::ExecLine("/opt/a$b\"c%d"), "\"/opt/a\\\\$b\\\\\"c%%d\" /avto");
}

TEST(AutorunEntry, EnvironmentOverridesTheFolder) {
  const char* saved = std::getenv("SONARO_AUTOSTART_DIR");
  const std::string savedValue = saved ? saved : "";
  unsetenv("SONARO_AUTOSTART_DIR");
  EXPECT_EQ(Autorun().EntryPath(), "/etc/xdg/autostart/sonarolauncher.desktop");
  setenv("SONARO_AUTOSTART_DIR", "/tmp/auto/", 1);
  EXPECT_EQ(Autorun().EntryPath(), "/tmp/auto/sonarolauncher.desktop");
  if (saved)
    setenv("SONARO_AUTOSTART_DIR", savedValue.c_str(), 1);
  else
    unsetenv("SONARO_AUTOSTART_DIR");
}

}  // namespace
}  // namespace sn
