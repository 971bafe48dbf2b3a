// Filing journals written in spare files: the spool folder keeps the same few files however
// many recordings pass, every journal reads exactly as written, and nothing a spare holds is
// ever taken for a recording.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "manager/filing_journal.h"
#include "support/temp_dir.h"

namespace sn::manager {
namespace {

FilingJournal Journal(const std::string& number, int extensions) {
  FilingJournal j;
  j.lineName = "Line";
  j.number = number;
  for (int i = 0; i < extensions; ++i) {
    j.extensions.push_back(std::to_string(100 + i));
    j.stampsMs.push_back(1000 * i);
  }
  j.units = {FilingUnit{"0a.wav", 80046, 12, 0, -1}};
  return j;
}

uint64_t Inode(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_ino) : 0;
}

std::set<uint64_t> Inodes(const std::string& folder) {
  std::set<uint64_t> out;
  for (const auto& name : test::ListFolder(folder)) out.insert(Inode(folder + "/" + name));
  return out;
}

// Names in `folder` that are not hidden temporaries.
std::vector<std::string> Visible(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& name : test::ListFolder(folder))
    if (!IsJournalTemporary(name)) out.push_back(name);
  return out;
}

TEST(JournalSpares, RecordingsAfterOneAnotherReuseTheSameFilesAndReadAsWritten) {
  test::TempDir dir;
  const std::string spool = dir.path();
  std::set<uint64_t> files;
  {
    JournalSpares spares(spool);
    for (int i = 0; i < 30; ++i) {
      SCOPED_TRACE(i);
      const std::string name = "0rec " + std::to_string(i) + ".wav";
      // Long and short journals in turn: a shorter one never keeps the tail of the one before.
      const FilingJournal first = Journal("555" + std::to_string(i), i % 2 ? 9 : 1);
      ASSERT_TRUE(CreateJournal(spool, name, first, &spares));
      ASSERT_EQ(ReadJournal(spool, name).value_or(FilingJournal{}).number, first.number);
      FilingJournal later = first;
      later.units.front().prepared = 77;
      later.extensions.resize(i % 3);
      later.stampsMs.resize(i % 3);
      ASSERT_TRUE(WriteJournal(spool, name, later, &spares));
      const auto read = ReadJournal(spool, name);
      ASSERT_TRUE(read);
      EXPECT_EQ(JournalText(*read), JournalText(later));
      // Nothing of a longer text a spare held stays past the end.
      EXPECT_EQ(test::ReadWholeFile(spool + "/" + JournalName(name)), JournalText(later));
      EXPECT_EQ(Visible(spool), std::vector<std::string>{JournalName(name)});

      RemoveJournal(spool, name, &spares);
      EXPECT_FALSE(ReadJournal(spool, name));
      EXPECT_TRUE(Visible(spool).empty());
      if (i == 0) files = Inodes(spool);
      // No file is made or freed after the first recording: the spares go round.
      EXPECT_EQ(Inodes(spool), files);
      for (const auto& spare : test::ListFolder(spool))
        EXPECT_FALSE(SpoolNameOfJournal(spare)) << spare;
    }
  }
  // Their owner gone, the spares are too.
  EXPECT_TRUE(test::ListFolder(spool).empty());
}

TEST(JournalSpares, ASpareRemovedFromUnderneathIsMadeAgainAndOnlyAFewAreKept) {
  test::TempDir dir;
  const std::string spool = dir.path();
  JournalSpares spares(spool);
  ASSERT_TRUE(CreateJournal(spool, "0a.wav", Journal("1", 2), &spares));
  RemoveJournal(spool, "0a.wav", &spares);
  for (const auto& name : test::ListFolder(spool)) ::unlink((spool + "/" + name).c_str());
  ASSERT_TRUE(CreateJournal(spool, "0b.wav", Journal("2", 2), &spares));
  EXPECT_EQ(ReadJournal(spool, "0b.wav").value_or(FilingJournal{}).number, "2");
  RemoveJournal(spool, "0b.wav", &spares);

  // Many recordings at once: their journals removed, a bounded number stays as spares.
  for (int i = 0; i < 40; ++i)
    ASSERT_TRUE(CreateJournal(spool, "0c" + std::to_string(i) + ".wav", Journal("3", 1), &spares));
  for (int i = 0; i < 40; ++i) RemoveJournal(spool, "0c" + std::to_string(i) + ".wav", &spares);
  EXPECT_TRUE(Visible(spool).empty());
  EXPECT_LE(test::ListFolder(spool).size(), 16u);
}

}  // namespace
}  // namespace sn::manager
