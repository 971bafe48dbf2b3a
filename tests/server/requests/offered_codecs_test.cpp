/*
 * Checks which entries of a codec list OfferedCodecs passes on, in what order and under which
 * names.
 */
#include "server/requests/offered_codecs.h"

#include <gtest/gtest.h>

namespace sn::server {
namespace {

// Only name, tag, average rate, channels and bits vary; the sample rate and block size are the
// same throughout.
CodecListEntry Entry(const std::string& name, uint16_t tag, uint32_t avg, uint16_t channels,
                     uint16_t bits = 4) {
  CodecListEntry e;
  e.name = name;
  e.format = {tag, channels, 8000, avg, 256, bits, 0};
  return e;
}

std::vector<std::string> NamesOf(const std::vector<CodecListEntry>& list) {
  std::vector<std::string> names;
  for (const auto& e : list) names.push_back(e.name);
  return names;
}

TEST(OfferedCodecsTest, SkipsRateZeroAndRepeatsAndStopsAtTheFirstEmptyName) {
  struct Case {
    const char* what;
    std::vector<CodecListEntry> list;
    std::vector<std::string> offered;
  };
  // An offered name is the tag's name followed by the description in brackets, so an unknown tag
  // leaves just " (x)". Of entries with equal tag, rate and channels the first stays, whatever
  // their bits.
  const Case cases[] = {
      {"empty name first", {Entry("", 0x11, 4055, 1), Entry("a", 0x11, 4055, 1)}, {}},
      {"rate 0 skipped", {Entry("a", 0x11, 0, 1), Entry("b", 0x31, 1625, 1)}, {"GSM 6.10 (b)"}},
      {"same tag, rate and channels, other bits",
       {Entry("a", 0x11, 4055, 1, 4), Entry("b", 0x11, 4055, 1, 3), Entry("c", 0x11, 4055, 2)},
       {"IMA ADPCM (a)", "IMA ADPCM (c)"}},
      {"unknown tag keeps the description", {Entry("x", 0x999, 100, 1)}, {" (x)"}},
      {"stops at an empty name",
       {Entry("a", 0x31, 1625, 1), Entry("", 0x11, 4055, 1), Entry("c", 0x11, 4055, 2)},
       {"GSM 6.10 (a)"}},
  };
  for (const Case& c : cases) EXPECT_EQ(NamesOf(OfferedCodecs(c.list)), c.offered) << c.what;
}

TEST(OfferedCodecsTest, OnlyTheFirstFortyEntriesAreConsidered) {
  std::vector<CodecListEntry> list;
  for (uint32_t i = 0; i < 45; ++i)
    list.push_back(Entry("e" + std::to_string(i), 0x55, 100 + i, 1));
  const auto offered = OfferedCodecs(list);
  // The rates run from 100 to 144 and never repeat, so only the limit can drop entries; the last
  // one kept is e39.
  ASSERT_EQ(offered.size(), 40u);
  EXPECT_EQ(offered.back().name, "MPEG Layer-3 (e39)");
}

}  // namespace
}  // namespace sn::server
