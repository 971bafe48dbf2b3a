// The filing journal's text: what the manager writes reads back as written, and a journal that
// another hand shaped reads as none rather than leading the manager astray.
#include "manager/filing_journal.h"

#include <gtest/gtest.h>

namespace sn::manager {
namespace {

FilingJournal Split() {
  FilingJournal j;
  j.lineName = "Line\t1\\2";
  j.vbFamily = true;
  j.number = "5551234";
  j.extensions = {"101", "102"};
  j.stampsMs = {1767261600000, -1};
  j.split = true;
  j.partsWritten = true;
  j.units = {FilingUnit{"1a.wav", 100, 7, 0, 0}, FilingUnit{"1b.wav", 200, 8, 9, 1}};
  return j;
}

TEST(FilingJournalText, ReadsBackAsWritten) {
  const std::string text = JournalText(Split());
  const auto read = ParseJournal(text);
  ASSERT_TRUE(read);
  EXPECT_EQ(JournalText(*read), text);
  EXPECT_EQ(read->lineName, "Line\t1\\2");
}

TEST(FilingJournalText, AShapedJournalReadsAsNone) {
  const std::string head = "line\tL\nvb\t1\nnumber\t\ncallerid\t\n";
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"unit in the parent folder", head + "split\t0\t0\t0\nunit\t../x.wav\t1\t2\t0\t-1\nend\n"},
      {"unit by an absolute name", head + "split\t0\t0\t0\nunit\t/etc/passwd\t1\t2\t0\t-1\nend\n"},
      {"unit in a folder", head + "split\t0\t0\t0\nunit\tsub/x.wav\t1\t2\t0\t-1\nend\n"},
      {"unit named ..", head + "split\t0\t0\t0\nunit\t..\t1\t2\t0\t-1\nend\n"},
      {"unit without a name", head + "split\t0\t0\t0\nunit\t\t1\t2\t0\t-1\nend\n"},
      {"unit of no extension", head + "split\t1\t1\t0\nunit\tx.wav\t1\t2\t0\t0\nend\n"},
      {"stamp past any clock", head + "ext\t101\t9223372036854775807\nend\n"},
      {"stamp before any clock", head + "ext\t101\t-9223372036854775807\nend\n"},
      {"stamp not a number", head + "ext\t101\t12x\nend\n"},
      {"no end", head},
  };
  for (const auto& c : cases) EXPECT_FALSE(ParseJournal(c.text)) << c.what;
}

}  // namespace
}  // namespace sn::manager
