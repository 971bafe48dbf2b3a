#include "server/requests/device_config.h"

#include <gtest/gtest.h>

#include "common/protocol/login_messages.h"
#include "common/protocol/message_codec.h"
#include "common/text/text_codec.h"
#include "server_rig.h"
#include "table_fixture.h"

namespace sn::server {
namespace {

using test::TableFixture;

constexpr const char* kVa1 = "ZOVRAK_VA100001";
constexpr const char* kVa2 = "ZOVRAK_VA100002";
constexpr const char* kVb = "ZOVRAK_VB200001";
constexpr const char* kVc = "ZOVRAK_VC300001";

// The tables' bytes with the changes a test expects.
struct Expected {
  std::string va, vb, vc;
  std::string& Of(Family f) { return f == Family::kVA ? va : f == Family::kVB ? vb : vc; }
  void Set(Family f, int slotIndex, size_t offset, std::string_view bytes) {
    Of(f).replace(static_cast<size_t>(slotIndex) * InfoOf(f).slotLength + offset, bytes.size(),
                  bytes);
  }
};

class DeviceConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tables_.PutRecorder(Family::kVA, 0, kVa1, true);
    tables_.PutRecorder(Family::kVA, 3, kVa2, true);
    tables_.PutRecorder(Family::kVA, 4, kVa1, false);         // the same recorder twice
    tables_.Set(Family::kVA, 0, slot::kVaIdleA + 1, "\x07");  // beside the idle byte
    tables_.PutRecorder(Family::kVB, 24, kVb, true);
    for (int line = 1; line <= 4; ++line) {
      tables_.Set(Family::kVB, 24, slot::VbDialMode(line), "-");
      tables_.Name(Family::kVB, 24, line, "old" + std::to_string(line));
    }
    tables_.PutRecorder(Family::kVC, 7, kVc, true);
    tables_.Set(Family::kVC, 7, slot::kVcQuality, "\x64");
    ASSERT_EQ(rig_.Start(), ServerApp::StartResult::kStarted);
    ASSERT_NE(rig_.Request("127.0.0.3", EncodeMessage(LoginRequest{"ivan", "x"})), "0");
    ASSERT_NE(rig_.Request("127.0.0.4", EncodeMessage(LoginRequest{"olga", "x"})), "0");
    expected_ = Now();
  }

  Expected Now() {
    return {tables_.Bytes(Family::kVA), tables_.Bytes(Family::kVB), tables_.Bytes(Family::kVC)};
  }

  template <class M>
  void Send(const M& m, const std::string& from = "127.0.0.3") {
    EXPECT_EQ(rig_.Request(from, EncodeMessage(m)), "");
  }

  void ExpectTables(const char* what) {
    const Expected now = Now();
    EXPECT_EQ(now.va, expected_.va) << what;
    EXPECT_EQ(now.vb, expected_.vb) << what;
    EXPECT_EQ(now.vc, expected_.vc) << what;
  }

  test::ServerRig rig_;
  TableFixture tables_{rig_.managerDir()};
  Expected expected_;
};

TEST_F(DeviceConfigTest, DialModeTakesTheToneLetterOnlyAndRefusesPortsOutsideTheLines) {
  struct Case {
    int port;
    const char* mode;
    const char* stored;  // nullptr: nothing changes
  };
  const Case cases[] = {{1, "T", "-"}, {2, "P", "+"},     {3, "t", "+"},     {4, "", "+"},
                        {4, "T", "-"}, {0, "T", nullptr}, {5, "P", nullptr}, {-1, "P", nullptr}};
  for (const Case& c : cases) {
    Send(SetDialModeRequest{kVb, c.port, c.mode});
    if (c.stored) expected_.Set(Family::kVB, 24, slot::VbDialMode(c.port), c.stored);
    ExpectTables(("port " + std::to_string(c.port) + " mode " + c.mode).c_str());
  }
  Send(SetDialModeRequest{kVa1, 1, "P"});
  ExpectTables("a serial not in VB");
}

TEST_F(DeviceConfigTest, IdlePatternWritesEverySlotOfTheRecorderAndRefusesValuesAbove255) {
  Send(SetIdlePatternRequest{kVa1, 12, 200});
  for (int s : {0, 4}) {
    expected_.Set(Family::kVA, s, slot::kVaIdleA, "\x0c");
    expected_.Set(Family::kVA, s, slot::kVaIdleB, "\xc8");
  }
  ExpectTables("12 200");
  Send(SetIdlePatternRequest{kVa2, 10, 0});
  expected_.Set(Family::kVA, 3, slot::kVaIdleA, "\x0a");
  expected_.Set(Family::kVA, 3, slot::kVaIdleB, std::string(1, '\0'));
  ExpectTables("10 0");
  for (auto [a, b] : {std::pair{256, 1}, std::pair{1, 256}, std::pair{-1, 5}}) {
    Send(SetIdlePatternRequest{kVa1, a, b});
    ExpectTables("out of range");
  }
  // A values field without its blank ends the request before any table is opened.
  std::string bytes = EncodeMessage(SetIdlePatternRequest{kVa1, 1, 2});
  bytes.replace(2 + 30, 10, std::string("12\0\0\0\0\0\0\0\0", 10));
  EXPECT_EQ(rig_.Request("127.0.0.3", bytes), "");
  ExpectTables("no blank");
}

TEST_F(DeviceConfigTest, RenameWritesEachKnownRecordersNamesAndSkipsUnknownSerials) {
  RenameLinesRequest m;
  m.vc.serials = {kVc};
  for (int j = 0; j < 8; ++j) m.vc.names.push_back(j == 0 ? "Склад" : "");
  m.va.serials = {"ZOVRAK_VA199999", kVa2};  // the first is in no slot
  for (int j = 0; j < 60; ++j) m.va.names.push_back("va" + std::to_string(j));
  m.vb.serials = {kVb};
  m.vb.names = {"ровно16символов!", "a name of twenty chr", "Приёмная\tзал", ""};
  Send(m);

  expected_.Set(Family::kVC, 7, slot::VcLineName(1), Utf8ToCp1251("Склад") + std::string(11, ' '));
  for (int line = 2; line <= 8; ++line)
    expected_.Set(Family::kVC, 7, slot::VcLineName(line), std::string(16, ' '));
  for (int line = 1; line <= 30; ++line) {
    std::string name = "va" + std::to_string(29 + line);
    name.resize(16, ' ');
    expected_.Set(Family::kVA, 3, slot::VaLineName(line), name);
  }
  expected_.Set(Family::kVB, 24, slot::VbLineName(1), Utf8ToCp1251("ровно16символов!"));
  expected_.Set(Family::kVB, 24, slot::VbLineName(2), "a name of twenty");
  expected_.Set(Family::kVB, 24, slot::VbLineName(3),
                Utf8ToCp1251("Приёмная зал") + std::string(4, ' '));
  expected_.Set(Family::kVB, 24, slot::VbLineName(4), std::string(16, ' '));
  ExpectTables("rename");
}

TEST_F(DeviceConfigTest, RenameWithMoreRecordersThanSlotsChangesNothing) {
  RenameLinesRequest m;
  m.vb.serials = {kVb};
  m.vb.names = {"a", "b", "c", "d"};
  for (int i = 0; i < 6; ++i) m.va.serials.push_back(kVa1);  // VA has 5 slots
  m.va.names.assign(6 * 30, "x");
  Send(m);
  ExpectTables("6 VA recorders");
}

TEST_F(DeviceConfigTest, RemoveBlanksTheSerialAndTheNamesOfTheFirstSlotOnly) {
  Send(RemoveDeviceRequest{kVb});
  expected_.Set(Family::kVB, 24, slot::kSerial, std::string(15, ' '));
  for (int line = 1; line <= 4; ++line)
    expected_.Set(Family::kVB, 24, slot::VbLineName(line), std::string(16, ' '));
  ExpectTables("VB in the last slot");

  Send(RemoveDeviceRequest{kVa1});
  expected_.Set(Family::kVA, 0, slot::kSerial, std::string(15, ' '));
  for (int line = 1; line <= 30; ++line)
    expected_.Set(Family::kVA, 0, slot::VaLineName(line), std::string(16, ' '));
  ExpectTables("VA twice: the first slot");

  for (const char* serial : {"ZOVRAK_VD300001", "ZOVRAK_VC399999", ""}) {
    Send(RemoveDeviceRequest{serial});
    ExpectTables(serial);
  }
}

TEST_F(DeviceConfigTest, WithoutTheSettingsRightNothingChanges) {
  Send(SetDialModeRequest{kVb, 1, "P"}, "127.0.0.4");
  Send(SetIdlePatternRequest{kVa1, 1, 2}, "127.0.0.4");
  Send(RemoveDeviceRequest{kVc}, "127.0.0.4");
  ExpectTables("olga");
}

}  // namespace
}  // namespace sn::server
