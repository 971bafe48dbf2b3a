#include "service/device_discovery.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <thread>

#include "common/text/date_time_text.h"
#include "common/text/text_codec.h"
#include "device_tables_fixture.h"
#include "platform/scripted_recorder_driver.h"
#include "support/wait_until.h"

namespace sn::service {
namespace {

using test::DeviceTablesFixture;

const std::string kVa = "ZOVRAK_VA100001";
const std::string kVb = "ZOVRAK_VB100002";
const std::string kVc = "ZOVRAK_VC100003";
const std::string kBlank16(16, ' ');

// Records the readers it is asked to start, and what the slot held at that moment.
class FakeLauncher : public ReaderLauncher {
 public:
  explicit FakeLauncher(const DeviceTablesFixture& tables) : tables_(tables) {}

  struct Start {
    Family family;
    std::string serial;
    std::unique_ptr<RecorderPort> port;
    std::function<void()> ended;
    bool slotHeldSerial;
  };

  bool StartReader(Family family, const std::string& serial, std::unique_ptr<RecorderPort> port,
                   std::function<void()> ended) override {
    const char* name = family == Family::kVA ? "VA" : family == Family::kVB ? "VB" : "VC";
    const std::string table = tables_.Table(name);
    const size_t length = DeviceTablesFixture::SlotLength(name);
    bool held = false;
    for (size_t at = 0; at + length <= table.size(); at += length)
      held = held || (table.compare(at + 5, 15, serial) == 0 && table[at + 3] == '+');
    std::lock_guard lock(mu_);
    starts_.push_back({family, serial, std::move(port), std::move(ended), held});
    return accept_;
  }

  size_t Count() const {
    std::lock_guard lock(mu_);
    return starts_.size();
  }
  size_t Count(const std::string& serial) const {
    std::lock_guard lock(mu_);
    return std::count_if(starts_.begin(), starts_.end(),
                         [&](const Start& s) { return s.serial == serial; });
  }
  Start& At(size_t i) {
    std::lock_guard lock(mu_);
    return starts_.at(i);
  }
  void Accept(bool accept) { accept_ = accept; }

 private:
  const DeviceTablesFixture& tables_;
  mutable std::mutex mu_;
  std::vector<Start> starts_;
  bool accept_ = true;
};

class Discovery : public testing::Test {
 protected:
  Discovery() { clock_.Set(FromLocal({2026, 3, 7, 9, 5, 2})); }

  // The start-up pass, with nothing attached, then a snapshot of the tables.
  void StartUp() {
    discovery_.ScanDevices();
    va_ = tables_.Table("VA");
    vb_ = tables_.Table("VB");
    vc_ = tables_.Table("VC");
  }
  void Scan(std::vector<std::string> attached) {
    driver_.SetSerials(std::move(attached));
    discovery_.ScanDevices();
  }

  FakeClock clock_;
  DeviceTablesFixture tables_;
  ScriptedRecorderDriver driver_{&clock_};
  FakeLauncher launcher_{tables_};
  DeviceDiscovery discovery_{tables_.dir(), driver_, launcher_, clock_};
  std::string va_, vb_, vc_;
};

// Offsets below are those of the device table layout, written out here on purpose.
std::string Replace(std::string s, size_t at, const std::string& bytes) {
  return s.replace(at, bytes.size(), bytes);
}

TEST_F(Discovery, StartUpMarksEverySlotAbsentOnce) {
  StartUp();
  for (int k = 0; k < 5; ++k) {
    std::string expected = DeviceTablesFixture::EmptySlot("VA");
    expected[3] = '-';
    expected[25] = '-';
    EXPECT_EQ(tables_.Slot("VA", k), expected) << k;
  }
  for (const char* name : {"VB", "VC"})
    for (int k = 0; k < 25; ++k)
      EXPECT_EQ(tables_.Slot(name, k), Replace(DeviceTablesFixture::EmptySlot(name), 3, "-"))
          << name << k;
  tables_.Poke("VB", 4, 3, "+");
  Scan({});
  EXPECT_EQ(tables_.Slot("VB", 4)[3], '+');
  EXPECT_EQ(launcher_.Count(), 0u);
}

struct SerialCase {
  std::string serial;
  bool present;
  bool recorder;
};

TEST_F(Discovery, OnlyValidSerialsGetSlotsAndReaders) {
  StartUp();
  const std::vector<SerialCase> cases = {
      {kVa, true, true},
      {kVb, true, true},
      {kVc, true, true},
      {"ZOVRAL_VA100004", false, false},   // wrong maker word
      {"zovrak_VA100005", false, false},   // the maker word is case-sensitive
      {"ZOVRAK_VD100006", true, false},    // unknown family: present, no slot
      {"ZOVRAK_/../VA10", false, false},   // path-like
      {"ZOVRAK_VA\\0007x", false, false},  // backslash
      {"ZOVRAK_VA 00008", false, false},   // inner blank
      {"ZOVRAK_VA10009", false, false},    // 14 characters
      {"ZOVRAK_VA1000100", false, false},  // 16 characters
      {"", false, false},
  };
  std::vector<std::string> attached;
  for (const auto& c : cases) attached.push_back(c.serial);
  Scan(attached);

  ASSERT_EQ(launcher_.Count(), 3u);
  EXPECT_EQ(launcher_.At(0).family, Family::kVA);
  EXPECT_EQ(launcher_.At(1).family, Family::kVB);
  EXPECT_EQ(launcher_.At(2).family, Family::kVC);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.serial);
    EXPECT_EQ(launcher_.Count(c.serial), c.recorder ? 1u : 0u);
    EXPECT_EQ(discovery_.presentSerials().Contains(c.serial), std::optional<bool>(c.present));
    EXPECT_EQ(driver_.Log(c.serial).opens, c.recorder ? 1 : 0);
  }
  // Nothing but the three slots 0 changed.
  EXPECT_EQ(tables_.Table("VA").substr(2001), va_.substr(2001));
  EXPECT_EQ(tables_.Table("VB").substr(501), vb_.substr(501));
  EXPECT_EQ(tables_.Table("VC").substr(501), vc_.substr(501));
  EXPECT_EQ(tables_.Slot("VA", 0).substr(5, 15), kVa);
  EXPECT_EQ(discovery_.knownSerials(),
            (std::vector<std::string>{kVa, kVb, kVc, "ZOVRAK_VD100006"}));
}

TEST_F(Discovery, PortIsSetUpBeforeTheReaderGetsIt) {
  StartUp();
  Scan({kVb});
  const ScriptedPortLog log = driver_.Log(kVb);
  EXPECT_EQ(log.readTimeoutMs, 1000);
  EXPECT_EQ(log.writeTimeoutMs, 0);
  EXPECT_EQ(log.dataBits, 8);
  EXPECT_EQ(log.stopBits, 0);
  EXPECT_EQ(log.parity, 0);
  EXPECT_EQ(log.baud, 460800);
  ASSERT_EQ(launcher_.Count(), 1u);
  EXPECT_NE(launcher_.At(0).port, nullptr);
  EXPECT_TRUE(launcher_.At(0).slotHeldSerial);
}

TEST_F(Discovery, FirstPlugWritesTheSlotDefaults) {
  tables_.Poke("VA", 0, 5, "ZOVRAK_VA999990");     // taken
  tables_.Poke("VA", 1, 5, std::string(15, ' '));  // free: blanks
  tables_.Poke("VB", 0, 5, "ZOVRAK_VB999990");
  StartUp();
  Scan({kVa, kVb, kVc});

  // VA: connected, serial, idle pair 0/0, 30 blank names, quality 100, no learn request,
  // trunk lines.
  std::string va = va_.substr(2001, 2001);
  va = Replace(va, 3, "+");
  va = Replace(va, 5, kVa);
  va = Replace(va, 21, std::string(1, '\0'));
  va = Replace(va, 23, std::string(1, '\0'));
  for (int n = 1; n <= 30; ++n) va = Replace(va, 27 + 19 * (n - 1), kBlank16);
  va = Replace(va, 44, "\x64");
  va = Replace(va, 63, "-");
  va = Replace(va, 82, "-");
  EXPECT_EQ(tables_.Slot("VA", 1), va);

  // VB (slot 0 taken, slot 1 free): tone dialling and a blank name per line, trunk lines.
  std::string vb = vb_.substr(501, 501);
  vb = Replace(vb, 3, "+");
  vb = Replace(vb, 5, kVb);
  for (int n = 1; n <= 4; ++n) {
    vb = Replace(vb, 21 + 19 * (n - 1), "-");
    vb = Replace(vb, 23 + 19 * (n - 1), kBlank16);
  }
  vb = Replace(vb, 97, "\x64");
  vb = Replace(vb, 98, "-");
  EXPECT_EQ(tables_.Slot("VB", 1), vb);

  // VC: eight blank names, the spare flag "-".
  std::string vc = vc_.substr(0, 501);
  vc = Replace(vc, 3, "+");
  vc = Replace(vc, 5, kVc);
  for (int n = 1; n <= 8; ++n) vc = Replace(vc, 23 + 19 * (n - 1), kBlank16);
  vc = Replace(vc, 97, "\x64");
  vc = Replace(vc, 98, "-");
  EXPECT_EQ(tables_.Slot("VC", 0), vc);

  // Nothing else moved.
  std::string otherVa = tables_.Table("VA");
  otherVa.replace(2001, 2001, va_.substr(2001, 2001));
  EXPECT_EQ(otherVa, va_);
  EXPECT_EQ(tables_.Slot("VB", 0), vb_.substr(0, 501));
  EXPECT_EQ(tables_.Table("VC").substr(501), vc_.substr(501));
}

TEST_F(Discovery, ReplugKeepsNamesAndSettings) {
  std::string slot = DeviceTablesFixture::EmptySlot("VA");
  slot = Replace(slot, 5, kVa);
  slot = Replace(slot, 21, "\x07");
  slot = Replace(slot, 23, "\x0A");
  slot = Replace(slot, 27, Utf8ToCp1251("Бухгалтерия     "));
  slot = Replace(slot, 27 + 19 * 29, "Line 30         ");
  slot = Replace(slot, 44, "\x25");  // quality 37
  slot = Replace(slot, 63, "+");     // learn request pending while away
  slot = Replace(slot, 82, "+");
  tables_.SetSlot("VA", 3, slot);
  std::string vbSlot = DeviceTablesFixture::EmptySlot("VB");
  vbSlot = Replace(vbSlot, 5, kVb);
  vbSlot = Replace(vbSlot, 21, "+");
  vbSlot = Replace(vbSlot, 23, "Reception       ");
  vbSlot = Replace(vbSlot, 97, "\x0A");
  tables_.SetSlot("VB", 7, vbSlot);
  StartUp();
  Scan({kVb, kVa});

  std::string va = va_.substr(3 * 2001, 2001);
  va = Replace(va, 3, "+");
  va = Replace(va, 44, "\x64");
  va = Replace(va, 63, "-");
  EXPECT_EQ(tables_.Slot("VA", 3), va);
  EXPECT_EQ(tables_.Slot("VA", 0), va_.substr(0, 2001));  // the free slot stays free
  std::string vb = vb_.substr(7 * 501, 501);
  vb = Replace(vb, 3, "+");
  vb = Replace(vb, 97, "\x64");
  EXPECT_EQ(tables_.Slot("VB", 7), vb);
  EXPECT_EQ(launcher_.Count(), 2u);
}

TEST_F(Discovery, OneReaderAtATime) {
  StartUp();
  Scan({kVa});
  Scan({kVa});
  EXPECT_EQ(launcher_.Count(kVa), 1u);
  EXPECT_TRUE(discovery_.HasReader(kVa));

  // Unplugged and plugged again before the old reader has noticed: still one reader.
  Scan({});
  Scan({kVa});
  EXPECT_EQ(launcher_.Count(kVa), 1u);

  // The reader ends while the recorder stays attached: the next pass starts a new one.
  launcher_.At(0).ended();
  EXPECT_FALSE(discovery_.HasReader(kVa));
  tables_.Poke("VA", 0, 3, "-");  // as the reader's clean-up leaves it
  Scan({kVa});
  EXPECT_EQ(launcher_.Count(kVa), 2u);
  EXPECT_EQ(tables_.Slot("VA", 0)[3], '+');
  EXPECT_EQ(tables_.Slot("VA", 0).substr(5, 15), kVa);
  EXPECT_EQ(tables_.Slot("VA", 1).substr(5, 15), std::string(15, '\0'));
}

TEST_F(Discovery, FailedOpenIsLoggedOnceAndRetried) {
  StartUp();
  driver_.FailOpens(kVc, 2);
  Scan({kVc});
  Scan({kVc});
  EXPECT_EQ(launcher_.Count(), 0u);
  EXPECT_EQ(tables_.Table("VC"), vc_);  // nothing marked for a recorder nobody reads
  Scan({kVc});
  EXPECT_EQ(launcher_.Count(kVc), 1u);
  EXPECT_TRUE(launcher_.At(0).slotHeldSerial);
  EXPECT_EQ(tables_.Log(),
            "07.03.2026 09:05:02 ZOVRAK_VC100003 - Не удалось открыть устройство.\n");
}

TEST_F(Discovery, FailedSetUpClosesThePortAndIsRetried) {
  StartUp();
  driver_.FailConfiguration(kVb, true);
  Scan({kVb});
  EXPECT_EQ(launcher_.Count(), 0u);
  EXPECT_EQ(driver_.Log(kVb).closes, 1);
  driver_.FailConfiguration(kVb, false);
  Scan({kVb});
  EXPECT_EQ(launcher_.Count(kVb), 1u);
}

TEST_F(Discovery, ReaderThatCouldNotStartIsRetried) {
  StartUp();
  launcher_.Accept(false);
  Scan({kVa});
  EXPECT_FALSE(discovery_.HasReader(kVa));
  launcher_.Accept(true);
  Scan({kVa});
  EXPECT_EQ(launcher_.Count(kVa), 2u);
  EXPECT_TRUE(discovery_.HasReader(kVa));
}

TEST_F(Discovery, FullTableWritesNothingLogsOnceAndRetries) {
  for (int k = 0; k < 5; ++k) tables_.Poke("VA", k, 5, "ZOVRAK_VA99999" + std::to_string(k));
  StartUp();
  Scan({kVa});
  Scan({kVa});
  EXPECT_EQ(tables_.Table("VA"), va_);
  EXPECT_EQ(launcher_.Count(), 0u);
  EXPECT_EQ(driver_.Log(kVa).opens, 0);
  EXPECT_EQ(tables_.Log(),
            "07.03.2026 09:05:02 ZOVRAK_VA100001 - Нет свободного места в таблице устройств VA.\n");

  tables_.Poke("VA", 2, 5, std::string(15, ' '));  // a recorder removed from the table
  Scan({kVa});
  EXPECT_EQ(launcher_.Count(kVa), 1u);
  EXPECT_EQ(tables_.Slot("VA", 2).substr(5, 15), kVa);
}

TEST_F(Discovery, UnusableTableIsRetriedWithoutAMessage) {
  StartUp();
  std::filesystem::rename(tables_.dir() + "/VB", tables_.dir() + "/VB.away");
  Scan({kVb});
  EXPECT_EQ(launcher_.Count(), 0u);
  std::filesystem::rename(tables_.dir() + "/VB.away", tables_.dir() + "/VB");
  Scan({kVb});
  EXPECT_EQ(launcher_.Count(kVb), 1u);
  EXPECT_FALSE(test::FileExists(tables_.dir() + "/SNService.log"));
}

TEST_F(Discovery, ScanThreadLoopsEverySecondUntilStopped) {
  driver_.SetSerials({kVa});
  const auto start = clock_.Monotonic();
  {
    std::jthread scanner([this](std::stop_token stop) { discovery_.Run(stop); });
    test::WaitUntil([this] { return driver_.Scans() >= 5; });
  }
  EXPECT_GE(driver_.Scans(), 5);
  EXPECT_GE(clock_.Monotonic() - start, std::chrono::milliseconds{4000});
  EXPECT_EQ(launcher_.Count(kVa), 1u);
}

TEST(PresentSerialOf, TrimsBlanks) {
  EXPECT_EQ(PresentSerialOf(" ZOVRAK_VA100001 "), std::optional<std::string>("ZOVRAK_VA100001"));
  EXPECT_EQ(PresentSerialOf("   "), std::nullopt);
}

}  // namespace
}  // namespace sn::service
