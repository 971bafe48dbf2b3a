/*
 * Checks the rules behind the general settings page without any window: the size of a minute of
 * audio, the list of formats, which controls are enabled and how the page becomes a save request.
 * Item 0 of the format list is the recorders' own format, chosen by the forVb flag, and item n is
 * codec n-1. A save takes two steps: SaveRequestOf builds what is sent, then ApplySave brings the
 * session in line with the page.
 */
#include "console/settings/general_parameters.h"

#include <gtest/gtest.h>

namespace sn::console {
namespace {

// The arguments are not in the record's order, where the channels come before the rate and the
// bytes per second.
CodecListEntry Codec(uint16_t tag, uint32_t bytesPerSec, uint16_t channels, std::string name) {
  CodecListEntry c;
  c.name = std::move(name);
  c.format = {tag, channels, 8000, bytesPerSec, 1, 8, 0};
  return c;
}

TEST(GeneralParameters, OneMinuteOfEveryItemInKilobytesWithADecimalComma) {
  const std::vector<CodecListEntry> codecs = {Codec(49, 1625, 1, "GSM"), Codec(7, 8000, 1, "mu")};
  // The size is bytes per second * 60 / 1024 with two decimals: 1625 * 60 / 1024 = 95.21 and 8000
  // * 60 / 1024 = 468.75.
  const struct {
    int item;
    bool forVb;
    const char* kilobytes;
  } cases[] = {
      {0, true, "468,75"},   // the recorders' own PCM
      {0, false, "937,50"},  // their own stereo A-law
      {1, false, "95,21"},   // 1625 bytes a second
      {2, true, "468,75"},
      {7, true, "468,75"},  // an item beyond the list stands for the own format
  };
  for (const auto& c : cases)
    EXPECT_EQ(MinuteSizeKilobytes(codecs, c.item, c.forVb), c.kilobytes) << c.item;
  Session s;
  EXPECT_EQ(MinuteSizeLabel(s, 0, true), "Одна минута записи будет занимать 468,75 kb");
}

TEST(GeneralParameters, TheLaterOfTwoMatchingCodecsIsShownAndNoMatchShowsTheOwnFormat) {
  const std::vector<CodecListEntry> codecs = {Codec(49, 1625, 1, "GSM a"), Codec(7, 8000, 1, "mu"),
                                              Codec(49, 1625, 1, "GSM b")};
  AudioFormatRecord held{49, 1, 8000, 1625, 65, 0, 2};  // block and bits do not decide
  // Entries 0 and 2 both match; the later one, index 2, is item 3.
  EXPECT_EQ(ItemOfFormat(codecs, held), 3);
  held.channels = 2;
  EXPECT_EQ(ItemOfFormat(codecs, held), 0);
  EXPECT_EQ(FormatListItems(codecs, false),
            (std::vector<std::string>{"Исходный G.711 A-low (8 кГц; 8 бит; Стерео)", "GSM a", "mu",
                                      "GSM b"}));
  EXPECT_EQ(FormatOfItem(codecs, 0, true), (AudioFormatRecord{1, 1, 8000, 8000, 1, 8, 0}));
  EXPECT_EQ(FormatOfItem(codecs, 0, false), (AudioFormatRecord{6, 2, 8000, 16000, 2, 8, 0}));
}

TEST(GeneralParameters, TheEnableRuleFollowsSourceFilterAndDatabaseBox) {
  // Only the second row has the database box on, and only there is the last flag set. A filter of
  // 1 sets the fourth flag in mode 3 but not in mode 2.
  const struct {
    int mode, filter;
    bool db;
    GeneralPageEnables want;
  } cases[] = {
      {0, 0, false, {false, false, false, false, false}},
      {2, 1, true, {false, false, false, false, true}},
      {1, 0, false, {true, false, true, false, false}},  // call accounting: no split files
      {3, 1, false, {true, true, false, true, false}},
  };
  for (const auto& c : cases) EXPECT_EQ(EnablesOf(c.mode, c.filter, c.db), c.want) << c.mode;
}

TEST(GeneralParameters, TheCallAccountingFolderLosesItsTrailingSeparatorOnlyAsTheSource) {
  Session s;
  GeneralPageValues p;
  const struct {
    int mode;
    const char* typed;
    const char* sent;
  } cases[] = {
      {1, "C:\\Tariff\\", "C:\\Tariff"},
      {1, "/srv/tariff/", "/srv/tariff"},
      {3, "/srv/tariff/", "/srv/tariff/"},
      {0, "C:\\Tariff\\", "C:\\Tariff\\"},
  };
  for (const auto& c : cases) {
    p.general.numberMode = c.mode;
    p.general.tariffFolder = c.typed;
    const SaveSettingsRequest r = SaveRequestOf(s, p);
    EXPECT_EQ(r.general.tariffFolder, c.sent) << c.typed;
    // An empty list travels as ";" but stays empty in the session.
    EXPECT_EQ(r.general.excludeList, ";");
    EXPECT_EQ(r.general.includeList, ";");
    ApplySave(s, p, r);
    EXPECT_EQ(s.tariffFolder, c.typed);  // the page shows what was typed
    EXPECT_EQ(s.excludeList, "");
  }
}

}  // namespace
}  // namespace sn::console
