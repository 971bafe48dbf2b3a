#include "service/stream_reader_launcher.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/scripted_recorder_driver.h"
#include "platform/usb_port_control.h"
#include "support/wait_until.h"
#include "va_reader_harness.h"

namespace sn::test {
namespace {

std::string Frame() {
  std::string f(64, '\x01');
  f[0] = f[1] = '\xFF';
  return f;
}

// A VA reader started for the discovery reads the scripted port; at the I/O error, with its
// serial still listed, it power-cycles the port through the service's power cycle and tells
// the discovery it has ended.
TEST_F(VaReaderTest, LauncherRunsAVaReaderToItsEndWithThePowerCycle) {
  ScriptedRecorderDriver driver;
  driver.SetSerials({kSerial});
  std::vector<ScriptedRead> reads(20, ScriptedRead::Data(Frame()));
  reads.push_back(ScriptedRead::Failure(kReadIoError));
  driver.QueueReads(kSerial, reads);
  service::PresentSerials present;
  present.Replace({kSerial});
  ReplayUsbPortControl control;
  service::UsbPowerCycle powerCycle(dir.path(), control, clock);
  std::atomic<int> ended{0};
  {
    service::StreamReaderLauncher launcher(dir.path(), present, powerCycle, clock);
    EXPECT_FALSE(launcher.StartReader(Family::kVB, "ZOVRAK_VB100001", nullptr, [] {}));
    ASSERT_TRUE(
        launcher.StartReader(Family::kVA, kSerial, driver.OpenBySerial(kSerial), [&] { ++ended; }));
    ASSERT_TRUE(WaitUntil([&] { return ended == 1; }));
  }
  const auto events = control.Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_FALSE(events[0].enable);
  EXPECT_TRUE(events[1].enable);
  EXPECT_EQ(events[0].serial, kSerial);
  EXPECT_EQ(driver.Log(kSerial).closes, 1);
  EXPECT_EQ(LogCount(service::reader_message::kPowerCycle), 1);
  EXPECT_EQ(Peek(kSlot, 3, 1), "-");
}

// At shut-down the launcher stops its readers: a reader in the middle of its reads ends,
// closes its port and says so.
TEST_F(VaReaderTest, LauncherStopsItsReadersAtShutDown) {
  ScriptedRecorderDriver driver(&clock);
  driver.SetSerials({kSerial});
  service::PresentSerials present;
  ReplayUsbPortControl control;
  service::UsbPowerCycle powerCycle(dir.path(), control, clock);
  std::atomic<int> ended{0};
  {
    service::StreamReaderLauncher launcher(dir.path(), present, powerCycle, clock);
    std::vector<ScriptedRead> reads(100000, ScriptedRead::Data(Frame()));
    driver.QueueReads(kSerial, reads);
    ASSERT_TRUE(
        launcher.StartReader(Family::kVA, kSerial, driver.OpenBySerial(kSerial), [&] { ++ended; }));
    ASSERT_TRUE(WaitUntil([&] { return driver.Log(kSerial).reads > 10; }));
  }
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(driver.Log(kSerial).closes, 1);
  EXPECT_TRUE(control.Events().empty());
}

// The VB and VC readers are started the same way, each over its family's stream, and end at
// the I/O error with the power cycle.
TEST(StreamReaderLauncher, RunsVbAndVcReadersToTheirEnd) {
  for (const Family family : {Family::kVB, Family::kVC}) {
    SCOPED_TRACE(InfoOf(family).tableName);
    ReaderRig rig(family);
    ScriptedRecorderDriver driver;
    driver.SetSerials({rig.serial});
    const std::string block = family == Family::kVB ? "\xFE" + std::string(1027, '\0')
                                                    : std::string(640, '\xD5');
    std::vector<ScriptedRead> reads(5, ScriptedRead::Data(block));
    reads.push_back(ScriptedRead::Failure(kReadIoError));
    driver.QueueReads(rig.serial, reads);
    service::PresentSerials present;
    present.Replace({rig.serial});
    ReplayUsbPortControl control;
    service::UsbPowerCycle powerCycle(rig.dir.path(), control, rig.clock);
    std::atomic<int> ended{0};
    {
      service::StreamReaderLauncher launcher(rig.dir.path(), present, powerCycle, rig.clock);
      ASSERT_TRUE(launcher.StartReader(family, rig.serial, driver.OpenBySerial(rig.serial),
                                       [&] { ++ended; }));
      ASSERT_TRUE(WaitUntil([&] { return ended == 1; }));
    }
    EXPECT_EQ(control.Events().size(), 2u);
    EXPECT_EQ(driver.Log(rig.serial).reads, 6);
    EXPECT_EQ(driver.Log(rig.serial).closes, 1);
    EXPECT_EQ(rig.Peek(ReaderRig::kSlot, slot::kConnected, 1), "-");
  }
}

}  // namespace
}  // namespace sn::test
