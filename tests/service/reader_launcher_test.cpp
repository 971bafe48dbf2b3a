#include "service/reader_launcher_impl.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/scripted_recorder_driver.h"
#include "platform/usb_port_control.h"
#include "service/family_readers.h"
#include "support/wait_until.h"
#include "va_reader_harness.h"

namespace sn::test {
namespace {

std::string Frame() {
  std::string f(64, '\x01');
  f[0] = f[1] = '\xFF';
  return f;
}

// The launcher as the service makes it: the readers of this build, the present list and the
// power cycle of the service.
class LauncherTest : public VaReaderTest {
 protected:
  service::PresentSerials present;
  ReplayUsbPortControl control;
  service::UsbPowerCycle powerCycle{dir.path(), control, clock};
};

// A VA reader started for the discovery reads the scripted port; at the I/O error, with its
// serial still listed, it power-cycles the port and the discovery hears that it has ended.
TEST_F(LauncherTest, RunsAVaReaderToItsEndWithThePowerCycle) {
  ScriptedRecorderDriver driver;
  driver.SetSerials({kSerial});
  std::vector<ScriptedRead> reads(20, ScriptedRead::Data(Frame()));
  reads.push_back(ScriptedRead::Failure(kReadIoError));
  driver.QueueReads(kSerial, reads);
  present.Replace({kSerial});
  std::atomic<int> ended{0};
  service::ThreadReaderLauncher launcher(dir.path(), service::FamilyReaders(present, powerCycle),
                                         clock);
  ASSERT_TRUE(
      launcher.StartReader(Family::kVA, kSerial, driver.OpenBySerial(kSerial), [&] { ++ended; }));
  ASSERT_TRUE(WaitUntil([&] { return ended == 1; }));
  EXPECT_EQ(launcher.RunningCount(), 0u);
  const auto events = control.Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_FALSE(events[0].enable);
  EXPECT_TRUE(events[1].enable);
  EXPECT_EQ(events[0].serial, kSerial);
  EXPECT_EQ(driver.Log(kSerial).closes, 1);
  EXPECT_EQ(LogCount(service::reader_message::kPowerCycle), 1);
  EXPECT_EQ(Peek(kSlot, 3, 1), "-");
  // Once ended, the recorder may get a reader again.
  EXPECT_TRUE(launcher.StartReader(Family::kVA, kSerial, driver.OpenBySerial(kSerial), [] {}));
}

// At the stop the readers are told to end: one in the middle of its reads closes its port and
// says so, and no new reader is started after that.
TEST_F(LauncherTest, StopAllEndsTheRunningReadersAndRefusesNewOnes) {
  ScriptedRecorderDriver driver(&clock);
  driver.SetSerials({kSerial});
  std::atomic<int> ended{0};
  service::ThreadReaderLauncher launcher(dir.path(), service::FamilyReaders(present, powerCycle),
                                         clock);
  driver.QueueReads(kSerial, std::vector<ScriptedRead>(100000, ScriptedRead::Data(Frame())));
  ASSERT_TRUE(
      launcher.StartReader(Family::kVA, kSerial, driver.OpenBySerial(kSerial), [&] { ++ended; }));
  ASSERT_TRUE(WaitUntil([&] { return driver.Log(kSerial).reads > 10; }));
  EXPECT_EQ(launcher.RunningCount(), 1u);
  EXPECT_TRUE(launcher.StopAll(std::chrono::seconds(20)));
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(driver.Log(kSerial).closes, 1);
  EXPECT_TRUE(control.Events().empty());
  EXPECT_FALSE(launcher.StartReader(Family::kVA, kSerial, driver.OpenBySerial(kSerial), [] {}));
}

// The VB and VC readers are started the same way, each over its family's stream, and end at
// the I/O error with the power cycle.
TEST(ThreadReaderLauncher, RunsVbAndVcReadersToTheirEnd) {
  for (const Family family : {Family::kVB, Family::kVC}) {
    SCOPED_TRACE(InfoOf(family).tableName);
    ReaderRig rig(family);
    ScriptedRecorderDriver driver;
    driver.SetSerials({rig.serial});
    const std::string block =
        family == Family::kVB ? "\xFE" + std::string(1027, '\0') : std::string(640, '\xD5');
    std::vector<ScriptedRead> reads(5, ScriptedRead::Data(block));
    reads.push_back(ScriptedRead::Failure(kReadIoError));
    driver.QueueReads(rig.serial, reads);
    service::PresentSerials present;
    present.Replace({rig.serial});
    ReplayUsbPortControl control;
    service::UsbPowerCycle powerCycle(rig.dir.path(), control, rig.clock);
    std::atomic<int> ended{0};
    service::ThreadReaderLauncher launcher(rig.dir.path(),
                                           service::FamilyReaders(present, powerCycle), rig.clock);
    ASSERT_TRUE(launcher.StartReader(family, rig.serial, driver.OpenBySerial(rig.serial),
                                     [&] { ++ended; }));
    ASSERT_TRUE(WaitUntil([&] { return ended == 1; }));
    EXPECT_EQ(driver.Log(rig.serial).closes, 1);
    const auto events = control.Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_FALSE(events[0].enable);
    EXPECT_TRUE(events[1].enable);
  }
}

// A family this build has no reader for starts nothing and says so once per recorder, however
// often the discovery comes back with it.
TEST_F(LauncherTest, AFamilyWithoutAReaderIsLoggedOnceAndStartsNothing) {
  ScriptedRecorderDriver driver;
  service::ThreadReaderLauncher launcher(dir.path(), {}, clock);
  const std::string vb = "ZOVRAK_VB100001";
  driver.SetSerials({vb, "ZOVRAK_VB100002"});
  for (int pass = 0; pass < 3; ++pass)
    EXPECT_FALSE(launcher.StartReader(Family::kVB, vb, driver.OpenBySerial(vb), [] {}));
  EXPECT_FALSE(launcher.StartReader(Family::kVB, "ZOVRAK_VB100002",
                                    driver.OpenBySerial("ZOVRAK_VB100002"), [] {}));
  EXPECT_EQ(launcher.RunningCount(), 0u);
  EXPECT_EQ(driver.Log(vb).closes, 3);  // each port was closed at once
  const std::string log = ReadWholeFile(dir / "SNService.log");
  const std::string line = vb + " - Чтение устройств семейства VB не поддерживается этой сборкой.";
  EXPECT_EQ(log.find(line), log.rfind(line));
  EXPECT_NE(log.find(line), std::string::npos) << log;
  EXPECT_NE(log.find("ZOVRAK_VB100002 - "), std::string::npos);
}

}  // namespace
}  // namespace sn::test
