#include "service/usb_power_cycle.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/text/date_time_text.h"
#include "support/temp_dir.h"

namespace sn::service {
namespace {

namespace fs = std::filesystem;

// Answers as told and records each switch with the clock's time.
class FakePortControl : public UsbPortControl {
 public:
  FakePortControl(Clock& clock, bool answer) : clock_(clock), answer_(answer) {}
  bool SetPortState(const std::string& serial, bool enable) override {
    calls.push_back({serial, enable, clock_.Monotonic()});
    return answer_;
  }
  struct Call {
    std::string serial;
    bool enable;
    std::chrono::steady_clock::time_point at;
  };
  std::vector<Call> calls;

 private:
  Clock& clock_;
  bool answer_;
};

struct SwitchCase {
  bool enable;
  bool accepted;
  const char* message;
  const char* marker;
};

void PrintTo(const SwitchCase& c, std::ostream* os) {
  *os << c.marker;
}

class PowerCycleSwitch : public testing::TestWithParam<SwitchCase> {};

TEST_P(PowerCycleSwitch, MessageAndMarkerFollowTheRealResult) {
  const SwitchCase& c = GetParam();
  test::TempDir dir;
  test::WriteWholeFile(dir / c.marker, "left from before");
  FakeClock clock;
  clock.Set(FromLocal({2026, 3, 7, 9, 5, 2}));
  FakePortControl control(clock, c.accepted);
  UsbPowerCycle cycle(dir.path(), control, clock);
  EXPECT_EQ(cycle.SetUsbPortState("ZOVRAK_VA100001", c.enable), c.accepted);
  ASSERT_EQ(control.calls.size(), 1u);
  EXPECT_EQ(control.calls[0].enable, c.enable);
  EXPECT_EQ(test::ReadWholeFile(dir / "SNService.log"),
            std::string("07.03.2026 09:05:02 ") + c.message + "\n");
  EXPECT_EQ(test::ListFolder(dir.path()), (std::vector<std::string>{"SNService.log", c.marker}));
  EXPECT_EQ(test::ReadWholeFile(dir / c.marker), "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, PowerCycleSwitch,
    testing::Values(SwitchCase{false, true, "Попытка отключить usb порт...Успешно.", "noer1"},
                    SwitchCase{true, true, "Попытка подключить usb порт...Успешно.", "noer2"},
                    SwitchCase{false, false, "Попытка отключить usb порт...Ошибка.", "er1"},
                    SwitchCase{true, false, "Попытка подключить usb порт...Ошибка.", "er2"}));

// A sysfs control that also notes what the device's attribute holds after each switch.
class ObservedSysfs : public UsbPortControl {
 public:
  ObservedSysfs(const std::string& root, std::string attribute)
      : inner_(root), attribute_(std::move(attribute)) {}
  bool SetPortState(const std::string& serial, bool enable) override {
    const bool done = inner_.SetPortState(serial, enable);
    seen.push_back(test::ReadWholeFile(attribute_));
    return done;
  }
  std::vector<std::string> seen;

 private:
  SysfsUsbPortControl inner_;
  std::string attribute_;
};

void AddDevice(const std::string& root, const std::string& name, const std::string& serial) {
  fs::create_directories(root + "/" + name);
  test::WriteWholeFile(root + "/" + name + "/idVendor", "0403\n");
  test::WriteWholeFile(root + "/" + name + "/idProduct", "6001\n");
  test::WriteWholeFile(root + "/" + name + "/serial", serial + "\n");
  test::WriteWholeFile(root + "/" + name + "/authorized", "1\n");
}

TEST(UsbPowerCycle, SwitchesTheRightDeviceOffThenOnThreeSecondsLater) {
  test::TempDir manager, sysfs;
  AddDevice(sysfs.path(), "3-1", "ZOVRAK_VB100002");
  AddDevice(sysfs.path(), "3-2", "ZOVRAK_VA100001");
  FakeClock clock;
  clock.Set(FromLocal({2026, 3, 7, 9, 5, 2}));
  ObservedSysfs control(sysfs.path(), sysfs / "3-2/authorized");
  UsbPowerCycle cycle(manager.path(), control, clock);
  const auto start = clock.Monotonic();
  cycle.Cycle("ZOVRAK_VA100001");
  EXPECT_EQ(control.seen, (std::vector<std::string>{"0\n", "1\n"}));
  EXPECT_EQ(test::ReadWholeFile(sysfs / "3-1/authorized"), "1\n");
  EXPECT_EQ(clock.Monotonic() - start, std::chrono::milliseconds{3000});
  EXPECT_EQ(test::ReadWholeFile(manager / "SNService.log"),
            "07.03.2026 09:05:02 Попытка отключить usb порт...Успешно.\n"
            "07.03.2026 09:05:05 Попытка подключить usb порт...Успешно.\n");
  EXPECT_TRUE(test::FileExists(manager / "noer1"));
  EXPECT_TRUE(test::FileExists(manager / "noer2"));
}

TEST(UsbPowerCycle, DeviceNotFoundIsAnError) {
  test::TempDir manager, sysfs;
  AddDevice(sysfs.path(), "3-1", "ZOVRAK_VB100002");
  FakeClock clock;
  SysfsUsbPortControl control(sysfs.path());
  UsbPowerCycle cycle(manager.path(), control, clock);
  cycle.Cycle("ZOVRAK_VA100001");
  EXPECT_EQ(test::ReadWholeFile(sysfs / "3-1/authorized"), "1\n");
  EXPECT_TRUE(test::FileExists(manager / "er1"));
  EXPECT_TRUE(test::FileExists(manager / "er2"));
  EXPECT_FALSE(test::FileExists(manager / "noer1"));
  const std::string log = test::ReadWholeFile(manager / "SNService.log");
  EXPECT_NE(log.find("Попытка отключить usb порт...Ошибка.\n"), std::string::npos);
  EXPECT_NE(log.find("Попытка подключить usb порт...Ошибка.\n"), std::string::npos);
}

}  // namespace
}  // namespace sn::service
