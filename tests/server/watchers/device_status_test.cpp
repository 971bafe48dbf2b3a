// The device-status thread: a write of a device table pushes "h" with every recorder's state.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/protocol/message_codec.h"
#include "common/settings/device_table.h"
#include "server/watchers/data_thread.h"
#include "server/watchers/device_status.h"
#include "server_rig.h"
#include "support/console_listener.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace sn::server {
namespace {

struct Slot {
  Family family;
  int index;
  std::string serial;
  char connected;
  unsigned char quality;
  char signal;  // VA
};

void EmptyTables(const std::string& managerDir) {
  for (Family f : {Family::kVA, Family::kVB, Family::kVC}) {
    const FamilyInfo& info = InfoOf(f);
    test::WriteWholeFile(managerDir + "/" + info.tableName,
                         std::string(info.slotLength * static_cast<size_t>(info.slots), '\0'));
  }
}

void Put(const std::string& managerDir, const Slot& s) {
  const DeviceTable table(managerDir, s.family);
  ASSERT_TRUE(table.Write(s.index, slot::kSerial, s.serial));
  ASSERT_TRUE(table.Write(s.index, slot::kConnected, std::string(1, s.connected)));
  const size_t quality = s.family == Family::kVA ? slot::kVaQuality : slot::kVbQuality;
  ASSERT_TRUE(table.Write(s.index, quality, std::string(1, static_cast<char>(s.quality))));
  if (s.family == Family::kVA) {
    ASSERT_TRUE(table.Write(s.index, slot::kVaSignal, {&s.signal, 1}));
  }
}

TEST(DeviceStatusTest, TablesGiveOneEntryPerPresentSlotInSlotOrder) {
  test::TempDir dir;
  EmptyTables(dir.path());
  EXPECT_TRUE(IsEmpty(ReadDeviceStatus(dir.path()))) << "no recorder: nothing to send";
  Put(dir.path(), {Family::kVA, 2, "ZOVRAK_VA100001", '+', 100, '-'});
  Put(dir.path(), {Family::kVB, 4, "ZOVRAK_VB100002", '-', 0, 0});
  Put(dir.path(), {Family::kVB, 1, "ZOVRAK_VB100001", '+', 255, 0});
  Put(dir.path(), {Family::kVB, 7, std::string(15, ' '), '+', 9, 0});  // free: blanks
  const DeviceStatusPush push = ReadDeviceStatus(dir.path());
  EXPECT_EQ(push.vc, std::vector<DeviceStatusEntry>{});
  EXPECT_EQ(push.vb, (std::vector<DeviceStatusEntry>{{"ZOVRAK_VB100001", true, 255, ""},
                                                     {"ZOVRAK_VB100002", false, 0, ""}}));
  EXPECT_EQ(push.va, (std::vector<DeviceStatusEntry>{{"ZOVRAK_VA100001", true, 100, "-"}}));
  // nVC "0", nVB "2" with two entries of 20 bytes, nVA "1" with one of 21.
  EXPECT_EQ(EncodeMessage(push).size(), 2u + 10 + 10 + 2 * 20 + 10 + 21);
  ::unlink((dir / "VB").c_str());
  EXPECT_EQ(ReadDeviceStatus(dir.path()).vb.size(), 0u) << "a missing table adds nothing";
}

TEST(DataThreadTest, TableWritePushesTheStatusAndOtherFilesDoNot) {
  test::ServerRig rig;
  EmptyTables(rig.managerDir());
  ::mkdir((rig.managerDir() + "/TempData").c_str(), 0755);
  Put(rig.managerDir(), {Family::kVA, 0, "ZOVRAK_VA100001", '+', 100, '-'});
  Put(rig.managerDir(), {Family::kVB, 0, "ZOVRAK_VB100001", '+', 80, 0});
  Put(rig.managerDir(), {Family::kVB, 1, "ZOVRAK_VB100002", '-', 0, 0});
  test::ConsoleListener c2("127.0.0.2", rig.consolePort);
  test::ConsoleListener c3("127.0.0.3", rig.consolePort);
  ASSERT_EQ(rig.Start(), ServerApp::StartResult::kStarted);
  rig.state().consoles.list.Register("127.0.0.2", "ivan");
  rig.state().consoles.list.Register("127.0.0.3", "olga");

  // One quality byte of "VB".
  ASSERT_TRUE(DeviceTable(rig.managerDir(), Family::kVB).Write(1, slot::kVbQuality, "\x0a"));
  ASSERT_TRUE(test::WaitUntil([&] { return c3.FieldsOf('h').size() == 1; }));
  const Decoded<DeviceStatusPush> h = Decode<DeviceStatusPush>(c3.FieldsOf('h')[0]);
  ASSERT_TRUE(h.ok());
  EXPECT_EQ(h->vc.size(), 0u);
  EXPECT_EQ(h->vb, (std::vector<DeviceStatusEntry>{{"ZOVRAK_VB100001", true, 80, ""},
                                                   {"ZOVRAK_VB100002", false, 10, ""}}));
  EXPECT_EQ(h->va, (std::vector<DeviceStatusEntry>{{"ZOVRAK_VA100001", true, 100, "-"}}));

  // Files that are not the tables, and a "VB" in TempData, push nothing; the next table
  // write does.
  test::WriteWholeFile(rig.managerDir() + "/TempData/VB", "x");
  test::WriteWholeFile(rig.managerDir() + "/VBX", "x");
  test::WriteWholeFile(rig.managerDir() + "/vb", "x");
  ASSERT_TRUE(DeviceTable(rig.managerDir(), Family::kVA).Write(0, slot::kVaSignal, "+"));
  ASSERT_TRUE(test::WaitUntil([&] { return c3.FieldsOf('h').size() == 2; }));
  ASSERT_TRUE(test::WaitUntil([&] { return rig.state().consoles.pushes.Idle(); },
                              std::chrono::milliseconds(3000)));
  EXPECT_EQ(c3.FieldsOf('h').size(), 2u);
  EXPECT_EQ(Decode<DeviceStatusPush>(c3.FieldsOf('h')[1])->va[0].signal, "+");
  EXPECT_EQ(c2.FieldsOf('h'), c3.FieldsOf('h')) << "every registered console";
}

}  // namespace
}  // namespace sn::server
