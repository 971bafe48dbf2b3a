/*
 * Checks that SetUpInstallRoot builds a complete install root and can be run again on one in use.
 * Sources stands in for a build folder and a packaging folder, and a second TempDir takes the
 * root, so nothing outside temporary folders is written. The tests follow one rule through three
 * states: a fresh root gets everything, a used one gets new programs but keeps its data, and a
 * damaged data file is reported but not touched. Columns and Count open the databases afresh to
 * see what is in the file. The last test runs the built command itself.
 */
#include "tools/install_root.h"

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>

#include "common/recording/calls_schema.h"
#include "platform/database.h"
#include "support/temp_dir.h"

namespace sn::tools {
namespace {

using test::FileExists;
using test::ReadWholeFile;
using test::TempDir;
using test::WriteWholeFile;

std::vector<std::string> Columns(const std::string& dbPath, const char* table) {
  Database db = Database::Open(dbPath);
  Statement info = db.Prepare("SELECT name FROM pragma_table_info(?1) ORDER BY cid");
  info.BindText(1, table);
  std::vector<std::string> names;
  while (info.Step()) names.push_back(info.ColumnText(0));
  return names;
}

// A table name cannot be bound in FROM, so it is joined into the text; the callers here pass fixed
// names.
int64_t Count(const std::string& dbPath, const char* table) {
  Database db = Database::Open(dbPath);
  Statement count = db.Prepare(std::string("SELECT count(*) FROM ") + table);
  // Step has to run first, as it fetches the row whose column is read next.
  EXPECT_TRUE(count.Step());
  return count.ColumnInt64(0);
}

// Asks for the execute bit of both the owner and others, so a mode of 0700 would not do.
bool IsExecutable(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IXUSR) && (st.st_mode & S_IXOTH);
}

// A build folder with some of the programs and a packaging folder.
struct Sources {
  TempDir dir;
  // The programs are short texts, since they are copied and compared but never run. SNHttp is
  // missing on purpose, to show that a program not built is skipped, and sn-setup-root is there to
  // show that a tool is not copied.
  Sources() {
    std::filesystem::create_directories(dir / "bin");
    std::filesystem::create_directories(dir / "packaging/udev");
    WriteWholeFile(dir / "bin/SNService", "service v1");
    WriteWholeFile(dir / "bin/SNManager", "manager v1");
    WriteWholeFile(dir / "bin/Uninstall", "uninstall v1");
    WriteWholeFile(dir / "bin/sn-setup-root", "a tool, not a program of the root");
    WriteWholeFile(dir / "packaging/SNService.service", "[Unit]\n");
    WriteWholeFile(dir / "packaging/udev/99-sonaro.rules", "# rule\n");
  }
  InstallRootOptions Options(const std::string& root) const {
    return {root, dir / "bin", dir / "packaging"};
  }
};

TEST(SetUpInstallRoot, LaysOutAFreshRoot) {
  Sources src;
  TempDir target;
  // This folder does not exist yet, so the call has to create the root as well.
  const std::string root = target / "Sonaro4";
  const auto report = SetUpInstallRoot(src.Options(root));
  // The text after << is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(report.problems.empty()) << report.problems.front();

  for (const char* folder :
       {"SNService", "SNManager", "SNManager/TempData", "SNHttpServer", "SNConsole"})
    EXPECT_TRUE(std::filesystem::is_directory(root + "/" + folder)) << folder;
  EXPECT_TRUE(test::ListFolder(root + "/SNManager/TempData").empty());

  // The sizes are 5 * 2001 = 10005 and 25 * 501 = 12525.
  const std::pair<const char*, size_t> tables[] = {{"VA", 10005}, {"VB", 12525}, {"VC", 12525}};
  for (const auto& [name, size] : tables) {
    // All zero bytes: every slot's serial is empty, so every slot is free.
    EXPECT_EQ(ReadWholeFile(root + "/SNManager/" + name), std::string(size, '\0')) << name;
  }

  EXPECT_EQ(Columns(root + "/SNManager/Records.mdb", "calls"),
            (std::vector<std::string>{"CO", "DATE", "TIME", "LENGTH", "EXT", "IEXT", "NUMBER",
                                      "CALLERID", "COMMENT", "NOTAUTODEL"}));
  EXPECT_EQ(Count(root + "/SNManager/Records.mdb", "calls"), 0);
  EXPECT_EQ(Columns(root + "/SNManager/Language.mdb", "TableLan"),
            (std::vector<std::string>{"ID", "Русский"}));
  // Unlike the empty calls table, the language table comes already filled.
  EXPECT_EQ(Count(root + "/SNManager/Language.mdb", "TableLan"), 168);

  // SNService and SNManager go to folders of their own names, Uninstall to the root itself.
  EXPECT_EQ(ReadWholeFile(root + "/SNService/SNService"), "service v1");
  EXPECT_EQ(ReadWholeFile(root + "/SNManager/SNManager"), "manager v1");
  EXPECT_EQ(ReadWholeFile(root + "/Uninstall"), "uninstall v1");
  EXPECT_TRUE(IsExecutable(root + "/SNService/SNService"));
  EXPECT_FALSE(FileExists(root + "/SNHttpServer/SNHttp"));  // not built: nothing copied
  EXPECT_FALSE(FileExists(root + "/SNService/sn-setup-root"));
  EXPECT_EQ(ReadWholeFile(root + "/packaging/udev/99-sonaro.rules"), "# rule\n");

  // Nothing of the work is left behind under a temporary name.
  EXPECT_EQ(test::ListFolder(root + "/SNManager"),
            (std::vector<std::string>{"Language.mdb", "Records.mdb", "SNManager", "TempData", "VA",
                                      "VB", "VC"}));
}

TEST(SetUpInstallRoot, ASecondRunUpdatesProgramsAndKeepsEveryDataFile) {
  Sources src;
  TempDir target;
  const std::string root = target.path();
  // The first run must succeed, or the checks on what the second one keeps would mean nothing.
  ASSERT_TRUE(SetUpInstallRoot(src.Options(root)).problems.empty());

  // The system at work: a device table byte, a call, the settings, a recording, a log.
  {
    std::string va = ReadWholeFile(root + "/SNManager/VA");
    // One byte is changed and the size stays 10005, so the table is still valid and only a rewrite
    // could lose the "+".
    va[2001 + 3] = '+';
    WriteWholeFile(root + "/SNManager/VA", va);
    // The handle goes out of scope with this block, before the second run opens the file.
    Database db = Database::Open(root + "/SNManager/Records.mdb");
    CallsTable(db).Insert({"Ln1", "20240101", "10:00:00", "00:00:05", "", 0, "", "", " ", 0});
  }
  WriteWholeFile(root + "/SNManager/data", "settings bytes");
  WriteWholeFile(root + "/SNManager/TempData/0rec.wav", "RIFF");
  WriteWholeFile(root + "/SNManager/SNManager.log", "line\n");
  // One program changes and one appears for the first time, so the second run has both a file to
  // replace and a file to add.
  WriteWholeFile(src.dir / "bin/SNService", "service v2");
  WriteWholeFile(src.dir / "bin/SNHttp", "http v1");

  const auto report = SetUpInstallRoot(src.Options(root));
  EXPECT_TRUE(report.problems.empty()) << report.problems.front();
  // The list stays empty although SNHttp is copied for the first time: a new program is not
  // reported as created.
  EXPECT_TRUE(report.created.empty());

  EXPECT_EQ(ReadWholeFile(root + "/SNManager/VA").size(), 10005u);
  EXPECT_EQ(ReadWholeFile(root + "/SNManager/VA")[2001 + 3], '+');
  // The call inserted above is still there, so the database was not made anew.
  EXPECT_EQ(Count(root + "/SNManager/Records.mdb", "calls"), 1);
  EXPECT_EQ(ReadWholeFile(root + "/SNManager/data"), "settings bytes");
  EXPECT_EQ(ReadWholeFile(root + "/SNManager/TempData/0rec.wav"), "RIFF");
  EXPECT_EQ(ReadWholeFile(root + "/SNManager/SNManager.log"), "line\n");
  EXPECT_EQ(ReadWholeFile(root + "/SNService/SNService"), "service v2");
  EXPECT_EQ(ReadWholeFile(root + "/SNHttpServer/SNHttp"), "http v1");
}

TEST(SetUpInstallRoot, AWrongSizedTableOrBrokenDatabaseIsReportedAndLeftAlone) {
  Sources src;
  TempDir target;
  const std::string root = target.path();
  std::filesystem::create_directories(root + "/SNManager");
  // Five bytes where 12525 belong. The database next to it is 2048 bytes of "x", which lack the
  // header of an SQLite file.
  WriteWholeFile(root + "/SNManager/VB", "short");
  WriteWholeFile(root + "/SNManager/Records.mdb", std::string(2048, 'x'));

  const auto report = SetUpInstallRoot(src.Options(root));
  // Stops the test here on any other count, because the two entries are then read by index, the
  // table first and the database second.
  ASSERT_EQ(report.problems.size(), 2u);
  EXPECT_NE(report.problems[0].find("SNManager/VB has 5 bytes"), std::string::npos)
      << report.problems[0];
  EXPECT_NE(report.problems[1].find("Records.mdb"), std::string::npos) << report.problems[1];
  // Both damaged files must keep their bytes: they are reported, not replaced with empty ones.
  EXPECT_EQ(ReadWholeFile(root + "/SNManager/VB"), "short");
  EXPECT_EQ(ReadWholeFile(root + "/SNManager/Records.mdb"), std::string(2048, 'x'));
  // The rest is laid out all the same.
  EXPECT_EQ(ReadWholeFile(root + "/SNManager/VC").size(), 12525u);
  EXPECT_EQ(Count(root + "/SNManager/Language.mdb", "TableLan"), 168);
}

TEST(SnSetupRootCommand, HelpAndARealRun) {
  const std::string tool = test::BinaryDir() + "/sn-setup-root";
  TempDir target;
  // The output file lies beside the root and not in it, so it does not mix with what is laid out.
  const std::string out = target / "out.txt";
  ASSERT_EQ(std::system((tool + " --help > '" + out + "'").c_str()), 0);
  EXPECT_NE(ReadWholeFile(out).find("Usage: sn-setup-root ROOT"), std::string::npos);
  EXPECT_NE(std::system((tool + " 2>/dev/null").c_str()), 0);  // no root: usage error

  const std::string root = target / "root";
  ASSERT_EQ(std::system((tool + " '" + root + "' > '" + out + "'").c_str()), 0);
  // The report pads its first word to 11 characters, so "created" is followed by 4 blanks and
  // "kept" by 7.
  EXPECT_NE(ReadWholeFile(out).find("created    SNManager/Records.mdb"), std::string::npos);
  EXPECT_EQ(Count(root + "/SNManager/Records.mdb", "calls"), 0);
  // The same command on the same root succeeds again and now reports the table as kept. The ">"
  // empties the output file first, so the text is from this run alone.
  ASSERT_EQ(std::system((tool + " '" + root + "' > '" + out + "'").c_str()), 0);
  EXPECT_NE(ReadWholeFile(out).find("kept       SNManager/VA"), std::string::npos);
}

}  // namespace
}  // namespace sn::tools
