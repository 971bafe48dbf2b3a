#include "platform/usb_port_control.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace sn {
namespace {

namespace fs = std::filesystem;

// A sysfs tree as the kernel lays out /sys/bus/usb/devices: links to device folders.
class FakeSysfs {
 public:
  FakeSysfs() {
    fs::create_directories(dir_ / "devices");
    fs::create_directories(dir_ / "bus");
  }
  void AddDevice(const std::string& name, const std::string& vendor, const std::string& product,
                 const std::string& serial) {
    const std::string device = dir_ / ("devices/" + name);
    fs::create_directories(device);
    if (!vendor.empty()) test::WriteWholeFile(device + "/idVendor", vendor + "\n");
    if (!product.empty()) test::WriteWholeFile(device + "/idProduct", product + "\n");
    if (!serial.empty()) test::WriteWholeFile(device + "/serial", serial + "\n");
    test::WriteWholeFile(device + "/authorized", "1\n");
    fs::create_directory_symlink(device, root() + "/" + name);
  }
  std::string root() const { return dir_ / "bus"; }
  std::string Authorized(const std::string& name) const {
    return test::ReadWholeFile(dir_ / ("devices/" + name + "/authorized"));
  }
  std::string Path(const std::string& name) const { return dir_ / ("devices/" + name); }

 private:
  test::TempDir dir_;
};

class SysfsPortControl : public testing::Test {
 protected:
  void SetUp() override {
    sysfs_.AddDevice("usb1", "1d6b", "0002", "0000:00:14.0");
    sysfs_.AddDevice("1-1", "0403", "6001", "ZOVRAK_VA100001");
    sysfs_.AddDevice("1-1:1.0", "", "", "");  // an interface
    sysfs_.AddDevice("1-2", "0403", "6001", "ZOVRAK_VB100002");
    sysfs_.AddDevice("2-1", "0403", "6010", "ZOVRAK_VA100001");  // other product
    sysfs_.AddDevice("2-2", "10c4", "6001", "ZOVRAK_VA100001");  // other vendor
  }
  std::vector<std::string> States() const {
    std::vector<std::string> s;
    for (const char* n : {"usb1", "1-1", "1-1:1.0", "1-2", "2-1", "2-2"})
      s.push_back(sysfs_.Authorized(n));
    return s;
  }

  FakeSysfs sysfs_;
  SysfsUsbPortControl control_{sysfs_.root()};
};

TEST_F(SysfsPortControl, SwitchesOnlyTheMatchingDevice) {
  EXPECT_TRUE(control_.SetPortState("ZOVRAK_VA100001", false));
  EXPECT_EQ(States(), (std::vector<std::string>{"1\n", "0\n", "1\n", "1\n", "1\n", "1\n"}));
  EXPECT_TRUE(control_.SetPortState("ZOVRAK_VA100001", true));
  EXPECT_EQ(States(), (std::vector<std::string>{"1\n", "1\n", "1\n", "1\n", "1\n", "1\n"}));
}

TEST_F(SysfsPortControl, UnknownOrPathLikeSerialsTouchNothing) {
  for (const char* serial : {"ZOVRAK_VC100003", "", "../../1-1", "1-1", "ZOVRAK_VA10000"}) {
    SCOPED_TRACE(serial);
    EXPECT_FALSE(control_.SetPortState(serial, false));
  }
  EXPECT_EQ(States(), (std::vector<std::string>{"1\n", "1\n", "1\n", "1\n", "1\n", "1\n"}));
}

TEST_F(SysfsPortControl, SwitchedOffDeviceThatHidesItsSerialIsSwitchedOnAgain) {
  ASSERT_TRUE(control_.SetPortState("ZOVRAK_VB100002", false));
  fs::remove(sysfs_.Path("1-2") + "/serial");
  EXPECT_TRUE(control_.SetPortState("ZOVRAK_VB100002", true));
  EXPECT_EQ(sysfs_.Authorized("1-2"), "1\n");
}

TEST_F(SysfsPortControl, AFailedWriteIsReported) {
  fs::remove(sysfs_.Path("1-1") + "/authorized");
  EXPECT_FALSE(control_.SetPortState("ZOVRAK_VA100001", false));
  EXPECT_FALSE(
      SysfsUsbPortControl(sysfs_.root() + "/missing").SetPortState("ZOVRAK_VA100001", true));
}

TEST(ReplayUsbPortControl, RecordsTheCycle) {
  ReplayUsbPortControl control;
  EXPECT_TRUE(control.SetPortState("ZOVRAK_VA100001", false));
  EXPECT_TRUE(control.SetPortState("ZOVRAK_VA100001", true));
  auto events = control.Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].serial, "ZOVRAK_VA100001");
  EXPECT_FALSE(events[0].enable);
  EXPECT_TRUE(events[1].enable);
}

}  // namespace
}  // namespace sn
