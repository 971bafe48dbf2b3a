/*
 * Checks which paths CheckInstallRoot() accepts as an install root and which users may remove it.
 * The user id is an argument, so a test can ask as root or as a stranger without changing the
 * rights of the process. The result carries the problem and the root, and RootProblemText() turns
 * a refusal into words.
 */
#include "uninstall/root_check.h"

#include <unistd.h>

#include <gtest/gtest.h>
#include <filesystem>

#include "fixture_root.h"
#include "support/temp_dir.h"

namespace sn::uninstall {
namespace {

TEST(CheckInstallRoot, RefusesWhatIsNotAnInstallation) {
  test::FixtureRoot fixture;
  sn::test::TempDir foreign;
  sn::test::WriteWholeFile(foreign / "notes.txt", "mine");
  std::filesystem::create_directories(foreign / "SNManager");  // a manager folder alone is not
  std::filesystem::create_directory_symlink(fixture.root(), foreign / "link");
  const uid_t me = geteuid();
  // "/" is a full path and so fails for its contents, not its form; a slash at the end of a good
  // root does no harm.
  const std::pair<std::string, RootProblem> cases[] = {
      {"", RootProblem::kNotAFullPath},
      {"Sonaro4", RootProblem::kNotAFullPath},
      {"./Sonaro4", RootProblem::kNotAFullPath},
      {"/", RootProblem::kNoInstallation},
      {foreign.path(), RootProblem::kNoInstallation},
      {foreign / "missing", RootProblem::kNoInstallation},
      {foreign / "notes.txt", RootProblem::kNoInstallation},
      {fixture.root(), RootProblem::kNone},
      {fixture.root() + "/", RootProblem::kNone},
  };
  for (const auto& [root, want] : cases) {
    const RootCheck check = CheckInstallRoot(root, me);
    EXPECT_EQ(check.problem, want) << root;
    if (want != RootProblem::kNone) {
      EXPECT_FALSE(RootProblemText(check).empty()) << root;
    }
  }
  // A link to a root is that root, by its real path.
  EXPECT_EQ(CheckInstallRoot(foreign / "link", me).root,
            std::filesystem::canonical(fixture.root()).string());
}

TEST(CheckInstallRoot, NeedsRootOrTheOwner) {
  test::FixtureRoot fixture;
  EXPECT_EQ(CheckInstallRoot(fixture.root(), 0).problem, RootProblem::kNone);
  // An id that is neither 0 nor the fixture's owner, which is this process: 1001 when it runs as
  // 1000, and 12345 when it runs as root.
  const uid_t other = geteuid() == 0 ? 12345 : geteuid() + 1;
  const RootCheck check = CheckInstallRoot(fixture.root(), other);
  EXPECT_EQ(check.problem, RootProblem::kNoRight);
  EXPECT_NE(RootProblemText(check).find("root"), std::string::npos);
}

}  // namespace
}  // namespace sn::uninstall
