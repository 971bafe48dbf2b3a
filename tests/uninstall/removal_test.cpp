/*
 * Runs removal plans against a fixture tree on disk and checks what survives, which gauge values
 * were reported and which service steps ran. The tests go through Remove(), or call
 * ExecuteRemoval() themselves where the root has to differ, with a fake in place of the service.
 * Steps that must wait for the program's exit come back in the outcome and touch the disk only
 * when a test hands them to RunExitSteps(). Expected trees are in sorted order, as Tree() returns
 * them.
 */
#include <unistd.h>

#include <gtest/gtest.h>
#include <filesystem>

#include "fixture_root.h"
#include "uninstall/removal_executor.h"
#include "uninstall/removal_plan.h"

namespace sn::uninstall {
namespace {

using test::FixtureRoot;

// Records the service steps, and whether the spool was still whole when the service stopped.
class FakeServiceActions : public ServiceActions {
 public:
  explicit FakeServiceActions(const FixtureRoot& root) : root_(root) {}
  std::vector<std::string> calls;
  // Stays false when StopService() never runs, so true proves both the stop and its place before
  // the emptying of the spool.
  bool spoolWholeAtStop = false;

  void StopService() override {
    calls.push_back("stop");
    // One file stands for the whole spool; the fixture has written it before any removal starts.
    spoolWholeAtStop = sn::test::FileExists(root_ / "SNManager/TempData/play1");
  }
  void UnregisterService() override { calls.push_back("unregister"); }
  void RemoveAutorun() override { calls.push_back("autorun"); }

 private:
  // Only a reference: the fixture has to outlive this object.
  const FixtureRoot& root_;
};

class RemovalTest : public ::testing::Test {
 protected:
  // The flags of the choice are server, then console: {true, false} removes the server alone.
  RemovalOutcome Remove(ComponentChoice choice) {
    return ExecuteRemoval(PlanRemoval(choice), root_.root(), service_);
  }

  FixtureRoot root_;
  // Must stay below root_, which it refers to, since members are built in order of declaration.
  FakeServiceActions service_{root_};
};

// Everything the fixture puts under SNConsole; a file added there has to be added here as well.
const std::vector<std::string> kConsoleLeft = {
    "SNConsole/",       "SNConsole/SNConsole", "SNConsole/TempData/", "SNConsole/TempData/x.wav",
    "SNConsole/va.bmp", "SNConsole/vb.bmp",    "SNConsole/vc.bmp"};

TEST_F(RemovalTest, ServerOnly) {
  const auto outcome = Remove({true, false});
  // The server's steps report 10 to 50 and the console's 60 to 90, so the values also show which
  // part ran.
  EXPECT_EQ(outcome.gauges, (std::vector<int>{10, 20, 30, 40, 50}));
  EXPECT_EQ(service_.calls, (std::vector<std::string>{"stop", "autorun", "unregister"}));
  EXPECT_TRUE(service_.spoolWholeAtStop);
  std::vector<std::string> want = kConsoleLeft;
  // The database and its two companion files outlive the server, and they keep SNManager/ in
  // place.
  for (const char* e : {"SNManager/", "SNManager/Records.mdb", "SNManager/Records.mdb-shm",
                        "SNManager/Records.mdb-wal", "Uninstall", "packaging/",
                        "packaging/SNConsole.desktop", "packaging/Uninstall.desktop"})
    want.push_back(e);
  std::sort(want.begin(), want.end());
  EXPECT_EQ(root_.Tree(), want);
  EXPECT_TRUE(outcome.atExit.empty());  // the console stays, and so does its remover
}

TEST_F(RemovalTest, ConsoleOnlyLeavesTheServerAndTheService) {
  const auto before = root_.Tree();
  const auto outcome = Remove({false, true});
  EXPECT_EQ(outcome.gauges, (std::vector<int>{60, 70, 80, 90}));
  EXPECT_TRUE(service_.calls.empty());
  std::vector<std::string> want;
  // rfind() from position 0 matches only at the start, which drops SNConsole/ and all below it.
  // The desktop entry lies under packaging/ and has to be named separately.
  for (const auto& e : before)
    if (e.rfind("SNConsole", 0) != 0 && e != "packaging/SNConsole.desktop") want.push_back(e);
  EXPECT_EQ(root_.Tree(), want);
  EXPECT_TRUE(outcome.atExit.empty());
}

TEST_F(RemovalTest, BothKeepTheDatabaseAndRemoveTheUninstallerAtExit) {
  const auto outcome = Remove({true, true});
  EXPECT_EQ(outcome.gauges, (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90}));
  // The empty path is the root itself. The uninstaller goes first, because while it lies in the
  // root the folder is not empty.
  EXPECT_EQ(outcome.atExit, (std::vector<RemovalStep>{{StepKind::kRemoveSelf, "Uninstall"},
                                                      {StepKind::kRemoveFolder, ""}}));
  // The exit steps are only listed so far, so Uninstall is still on disk.
  EXPECT_EQ(root_.Tree(), (std::vector<std::string>{"SNManager/", "SNManager/Records.mdb",
                                                    "SNManager/Records.mdb-shm",
                                                    "SNManager/Records.mdb-wal", "Uninstall"}));
  RunExitSteps(outcome.atExit, root_.root());
  // The root folder stays although its step has run, because the database is still in it.
  EXPECT_EQ(root_.Tree(),
            (std::vector<std::string>{"SNManager/", "SNManager/Records.mdb",
                                      "SNManager/Records.mdb-shm", "SNManager/Records.mdb-wal"}));
}

TEST_F(RemovalTest, AStoreWithRecordingsIsKept) {
  root_.AddRecording();
  const auto outcome = Remove({true, true});
  RunExitSteps(outcome.atExit, root_.root());
  const auto tree = root_.Tree();
  // Looks for single entries and not for the whole tree, so this test does not pin down what else
  // is left.
  EXPECT_NE(std::find(tree.begin(), tree.end(), "SNManager/VoiceData/20260101/Line1100000.wav"),
            tree.end());
  EXPECT_NE(std::find(tree.begin(), tree.end(), "SNManager/Records.mdb"), tree.end());
}

TEST_F(RemovalTest, WithoutDatabaseAnEmptyStoreGoesWithTheRoot) {
  for (const char* f : {"Records.mdb", "Records.mdb-wal", "Records.mdb-shm"})
    std::filesystem::remove(root_ / (std::string("SNManager/") + f));
  // An empty VoiceData folder must not count as a store with recordings.
  std::filesystem::create_directories(root_ / "SNManager/VoiceData");
  const auto outcome = Remove({true, true});
  RunExitSteps(outcome.atExit, root_.root());
  EXPECT_EQ(root_.Tree(), std::vector<std::string>{"(gone)"});
}

TEST_F(RemovalTest, NothingChosenRemovesNothing) {
  const auto before = root_.Tree();
  const auto outcome = Remove({false, false});
  EXPECT_TRUE(outcome.gauges.empty());
  EXPECT_TRUE(outcome.atExit.empty());
  EXPECT_TRUE(service_.calls.empty());
  EXPECT_EQ(root_.Tree(), before);
}

TEST_F(RemovalTest, LinksAreRemovedNeverFollowed) {
  const std::string keepFile = root_.outside() + "/precious.txt";
  const std::string keepFolder = root_.outside() + "/precious";
  sn::test::WriteWholeFile(keepFile, "keep");
  std::filesystem::create_directories(keepFolder);
  sn::test::WriteWholeFile(keepFolder + "/inside.txt", "keep");
  // A link in the spool to a file outside, and the console's spool a link to a folder outside.
  std::filesystem::create_symlink(keepFile, root_ / "SNManager/TempData/link");
  // The real folder has to go first: a link cannot be created under a name that exists.
  std::filesystem::remove_all(root_ / "SNConsole/TempData");
  std::filesystem::create_directory_symlink(keepFolder, root_ / "SNConsole/TempData");
  Remove({true, true});
  // Comparing the contents also catches a file that was emptied or rewritten through the link, not
  // just a deleted one.
  EXPECT_EQ(sn::test::ReadWholeFile(keepFile), "keep");
  EXPECT_EQ(sn::test::ReadWholeFile(keepFolder + "/inside.txt"), "keep");
  // symlink_status() looks at the name itself, so even a dangling link left here would be found.
  EXPECT_FALSE(
      std::filesystem::exists(std::filesystem::symlink_status(root_ / "SNManager/TempData")));
}

TEST_F(RemovalTest, ARootThatIsNotAFullPathRemovesNothing) {
  // Run from inside the root, so a relative path would reach its files.
  const auto before = root_.Tree();
  // The working directory belongs to the whole process, so it is saved here and put back for the
  // tests that follow.
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(root_.root().c_str()), 0);
  // From inside the root, "." and "SNManager/.." both lead to the root, yet they must be refused
  // for not being full paths.
  for (const std::string root : {"", ".", "SNManager/..", "./"}) {
    const auto outcome = ExecuteRemoval(PlanRemoval({true, true}), root, service_);
    EXPECT_TRUE(outcome.gauges.empty()) << root;
  }
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_EQ(root_.Tree(), before);
  EXPECT_TRUE(service_.calls.empty());
}

}  // namespace
}  // namespace sn::uninstall
