#include "manager/settings_reader.h"

#include <gtest/gtest.h>
#include <cstdio>

#include "common/settings/settings_file.h"
#include "common/settings/settings_scrambler.h"
#include "common/text/text_codec.h"
#include "fake_workers.h"
#include "platform/folder_watcher.h"
#include "spine_fixtures.h"
#include "support/wait_until.h"

namespace sn::manager {
namespace {

using Journal = std::vector<std::string>;

std::string Le32(int32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i)
    s.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF));
  return s;
}
// A text field by hand: count, then the 1251 bytes, each XOR the key byte of its position.
std::string Text(const std::string& utf8) {
  std::string bytes = Utf8ToCp1251(utf8);
  const auto& key = ScrambleKeyTable();
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>(static_cast<uint8_t>(bytes[i]) ^ key[i % kScrambleKeyLength]);
  return Le32(static_cast<int32_t>(bytes.size())) + bytes;
}
// The 18-byte format record: tag, channels, rate, byte rate, align, bits, cbSize.
std::string Record(uint16_t tag, uint16_t channels, uint32_t rate, uint32_t byteRate,
                   uint16_t align, uint16_t bits, uint16_t cbSize) {
  std::string r;
  auto put16 = [&](uint16_t v) {
    r += static_cast<char>(v & 0xFF), r += static_cast<char>(v >> 8);
  };
  put16(tag);
  put16(channels);
  r += Le32(static_cast<int32_t>(rate));
  r += Le32(static_cast<int32_t>(byteRate));
  put16(align);
  put16(bits);
  put16(cbSize);
  return r;
}

const std::string kFmt1 = Record(1, 1, 8000, 8000, 1, 8, 0);     // PCM, as recorded
const std::string kGsm = Record(0x31, 1, 8000, 1625, 65, 0, 2);  // GSM 6.10 with 2 bytes
const std::string kGsmExtra("\x40\x01", 2);

// A whole file laid out field by field: one user, then the general settings.
std::string HandBuiltFile(int32_t numberMode, int32_t keepDays, int32_t sizeLimit,
                          const std::string& hidden, const std::string& dbFolder) {
  std::string f = Le32(1);
  f += Text("admin") + Text("secret") + Text("") + Text("Администратор");
  f += std::string("\1\1\1\1", 4);
  f += Text("/srv/Записи");         // recFolder
  f += Le32(5);                     // minLen
  f += Le32(numberMode);            // numberMode
  f += Text("/srv/tariff");         // tariffFolder
  f += Le32(1);                     // recFilter
  f += Text("100-102");             // excludeList
  f += Text("200;201");             // includeList
  f += Le32(0) + kFmt1;             // fmt1, X = 0
  f += Le32(2) + kGsm + kGsmExtra;  // fmt2, X = 2
  f += Le32(keepDays);
  f += Le32(sizeLimit);
  f += '\1';            // splitTransfers
  f += Text(hidden);    // hiddenNumbers
  f += '\1';            // logging
  f += '\0';            // useDb
  f += Text(dbFolder);  // dbFolder
  return f;
}

TEST(ReadManagerSettings, AHandBuiltFileGivesEveryValue) {
  test::ManagerRoot root;
  const std::string path = root.managerDir + "/data";
  sn::test::WriteWholeFile(path, HandBuiltFile(3, 30, 80, "101-103, 200", "/srv/db"));
  const SettingsRead read = ReadManagerSettings(path);
  ASSERT_EQ(read.status, SettingsRead::Status::kOk) << read.error;
  const ManagerSettings& s = read.settings;
  EXPECT_EQ(s.recFolder, "/srv/Записи");
  EXPECT_EQ(s.minLen, 5);
  EXPECT_EQ(s.numberMode, 3);
  EXPECT_EQ(s.tariffFolder, "/srv/tariff");
  EXPECT_EQ(s.recFilter, 1);
  EXPECT_EQ(s.excludeList, "100-102");  // kept as stored
  EXPECT_EQ(s.includeList, "200;201");
  EXPECT_EQ(s.fmt1, kFmt1);
  EXPECT_EQ(s.fmt2, kGsm + kGsmExtra);
  EXPECT_EQ(s.keepDays, 30);
  EXPECT_EQ(s.sizeLimit, 80);
  EXPECT_TRUE(s.splitTransfers);
  EXPECT_EQ(s.hiddenNumbers, (std::vector<std::string>{"101", "102", "103", "200"}));
  EXPECT_TRUE(s.logging);
  EXPECT_FALSE(s.useDb);
  EXPECT_EQ(s.dbFolder, "/srv/db");
}

TEST(ReadManagerSettings, EmptyHiddenNumbersAndDbFolderWithCountZero) {
  test::ManagerRoot root;
  const std::string path = root.managerDir + "/data";
  sn::test::WriteWholeFile(path, HandBuiltFile(0, 0, 100, "", ""));
  const SettingsRead read = ReadManagerSettings(path);
  ASSERT_EQ(read.status, SettingsRead::Status::kOk) << read.error;
  EXPECT_TRUE(read.settings.hiddenNumbers.empty());
  EXPECT_EQ(read.settings.dbFolder, "");
}

TEST(ReadManagerSettings, TheWritersFileReadsBack) {
  test::ManagerRoot root;
  SettingsData data;
  data.general.recFolder = "/store";
  data.general.numberMode = 1;
  data.general.tariffFolder = "/tariff";
  data.general.keepDays = 10;
  data.general.sizeLimit = 90;
  data.general.hiddenNumbers = "5;7-8";
  data.general.useDb = true;
  data.general.dbFolder = "/db";
  const std::string path = root.managerDir + "/data";
  sn::test::WriteWholeFile(path, SerializeSettings(data));
  const SettingsRead read = ReadManagerSettings(path);
  ASSERT_EQ(read.status, SettingsRead::Status::kOk) << read.error;
  EXPECT_EQ(read.settings.recFolder, "/store");
  EXPECT_EQ(read.settings.numberMode, 1);
  EXPECT_EQ(read.settings.tariffFolder, "/tariff");
  EXPECT_EQ(read.settings.keepDays, 10);
  EXPECT_EQ(read.settings.sizeLimit, 90);
  EXPECT_EQ(read.settings.hiddenNumbers, (std::vector<std::string>{"5", "7", "8"}));
  EXPECT_TRUE(read.settings.useDb);
  EXPECT_EQ(read.settings.fmt1.size(), 18u);  // the native formats, as written
  EXPECT_EQ(read.settings.fmt2.size(), 18u);
}

TEST(ReadManagerSettings, EveryTruncationIsDamagedAndAMissingFileIsMissing) {
  test::ManagerRoot root;
  const std::string path = root.managerDir + "/data";
  EXPECT_EQ(ReadManagerSettings(path).status, SettingsRead::Status::kMissing);
  const std::string whole = HandBuiltFile(3, 30, 80, "1", "/db");
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    sn::test::WriteWholeFile(path, whole.substr(0, cut));
    const SettingsRead read = ReadManagerSettings(path);
    EXPECT_EQ(read.status, SettingsRead::Status::kDamaged) << "cut at " << cut;
    EXPECT_FALSE(read.error.empty());
  }
}

// The settings thread on a real folder with the real reader: the data server replaces the
// file by rename; a truncated file in between changes nothing.
TEST(SettingsThreadOnDisk, ReplacedFilesAreReadAndATruncatedOneChangesNothing) {
  test::ManagerRoot root;
  TextLog log(root.managerDir + "/SNManager.log", 20);
  test::FakeWorkerFactory factory;
  CallLists lists;
  WorkerControl control(factory, lists, log);
  SettingsCache cache;
  SettingsThread thread(root.managerDir, cache, control, log, ReadManagerSettings);
  const std::string path = root.managerDir + "/data";
  auto replace = [&](const std::string& bytes) {
    const int before = thread.readsDone();
    sn::test::WriteWholeFile(path + ".new", bytes);
    ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
    ASSERT_TRUE(sn::test::WaitUntil([&] { return thread.readsDone() > before; }));
  };

  sn::test::WriteWholeFile(path, HandBuiltFile(1, 30, 100, "", ""));
  auto watcher = WatchFolder(root.managerDir);
  ASSERT_NE(watcher, nullptr);
  thread.Start(std::move(watcher));
  EXPECT_EQ(factory.Take(),
            (Journal{"start wintariff /srv/tariff", "start retention 30 100 /srv/Записи"}));

  const std::string next = HandBuiltFile(3, 30, 100, "", "");
  replace(next.substr(0, next.size() - 3));
  EXPECT_EQ(cache.Snapshot()->numberMode, 1);
  EXPECT_TRUE(factory.Take().empty());
  EXPECT_NE(root.log().find("не прочитан целиком"), std::string::npos);

  replace(next);
  EXPECT_EQ(cache.Snapshot()->numberMode, 3);
  EXPECT_EQ(factory.Take(), (Journal{"stop wintariff", "end wintariff", "start cti"}));
  thread.Stop();
}

}  // namespace
}  // namespace sn::manager
