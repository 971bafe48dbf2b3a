// SNService as the real program: installed into a temporary root, stopped by SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "support/service_root.h"
#include "support/wait_until.h"

namespace sn::test {
namespace {

// Far above the service's own stop bounds, so that only a hang fails.
constexpr int kStopBoundMs = 40000;
constexpr int kRefusedBoundMs = 20000;

class ServiceProcessTest : public ::testing::Test {
 protected:
  ServiceProcessTest() {
    std::filesystem::create_directories(replay);
    root.Install(SN_SERVICE_PROGRAM, "SNService/SNService");
    root.Install(SN_SERVICE_HELPER, "SNManager/SNManager");
    root.Install(SN_SERVICE_HELPER, "SNHttpServer/SNHttp");
    root.Install(SN_SERVICE_HELPER, "SNHttpServer/SNCti");
    root.Install(SN_SERVICE_HELPER, root.outside() + "SNHttpServer/SNCti");
  }
  ~ServiceProcessTest() override {
    for (pid_t pid : children)
      if (WaitChild(pid, 0) == -2) {
        kill(pid, SIGKILL);
        WaitChild(pid, kStopBoundMs);
      }
  }
  pid_t Spawn(const std::string& program, const std::string& stderrPath = "") {
    const pid_t pid =
        SpawnChild(program, {}, {"SONARO_REPLAY_DIR=" + replay, "SN_HELPER_NOTES=" + root.notes()},
                   stderrPath);
    children.push_back(pid);
    return pid;
  }

  ServiceRoot root;
  std::string replay = root.notes() + "/../replay";
  std::vector<pid_t> children;
};

TEST_F(ServiceProcessTest, SigtermEndsTheCompanionsAndThisRootsCtiConnectorWithinTheBound) {
  const pid_t service = Spawn(root.root() + "SNService/SNService");
  ASSERT_GT(service, 0);
  ASSERT_TRUE(WaitUntil(
      [&] { return root.Noted("SNManager").size() == 1 && root.Noted("SNHttp").size() == 1; }));
  const pid_t ctiInside = Spawn(root.root() + "SNHttpServer/SNCti");
  const pid_t ctiOutside = Spawn(root.outside() + "SNHttpServer/SNCti");
  ASSERT_TRUE(WaitUntil([&] { return root.Noted("SNCti").size() == 2; }));
  // The stand-in connector wrote its event files where the readers look for them.
  EXPECT_EQ(ListFolder(root.root() + "SNService"),
            (std::vector<std::string>{"SNService", "cal" + std::to_string(ctiInside)}));

  // A second service on the same root refuses to start and leaves the first one running.
  const pid_t second = Spawn(root.root() + "SNService/SNService");
  EXPECT_EQ(WaitChild(second, kRefusedBoundMs), 3);
  EXPECT_EQ(root.Noted("SNManager").size(), 1u);

  ASSERT_EQ(kill(service, SIGTERM), 0);
  EXPECT_EQ(WaitChild(service, kStopBoundMs), 0);
  for (const auto& [pid, noted] : root.Noted("SNManager")) EXPECT_FALSE(ProcessAlive(pid));
  for (const auto& [pid, noted] : root.Noted("SNHttp")) EXPECT_FALSE(ProcessAlive(pid));
  EXPECT_FALSE(ProcessAlive(ctiInside));
  EXPECT_TRUE(ProcessAlive(ctiOutside));
}

// In the foreground the service tells its root and the recorders of its first scan on
// stderr, and that it has stopped; nothing else.
TEST_F(ServiceProcessTest, TellsItsStartAndItsStopOnStderr) {
  WriteWholeFile(replay + "/ZOVRAK_VB100001", "");
  WriteWholeFile(replay + "/ZOVRAK_VA100002", "");
  const std::string err = root.notes() + "/../stderr";
  const pid_t service = Spawn(root.root() + "SNService/SNService", err);
  ASSERT_GT(service, 0);
  const std::string started = "SNService: running on " + root.root() +
                              "; recorders found: 2 (ZOVRAK_VA100002, ZOVRAK_VB100001)\n";
  ASSERT_TRUE(WaitUntil([&] { return ReadWholeFile(err) == started; })) << ReadWholeFile(err);
  ASSERT_EQ(kill(service, SIGTERM), 0);
  EXPECT_EQ(WaitChild(service, kStopBoundMs), 0);
  EXPECT_EQ(ReadWholeFile(err), started + "SNService: stopped on " + root.root() + "\n");
}

}  // namespace
}  // namespace sn::test
