#include "platform/ftdi_recorder_driver.h"

#include <gtest/gtest.h>

namespace sn {
namespace {

TEST(FtdiRecorderDriver, AbsentSerialDoesNotOpen) {
  FtdiRecorderDriver driver;
  EXPECT_EQ(driver.OpenBySerial("ZOVRAK_VA999999"), nullptr);
  EXPECT_EQ(driver.OpenBySerial(""), nullptr);
}

// Runs only where a recorder chip is attached and accessible.
TEST(FtdiRecorderDriver, AttachedChipOpensAndReads) {
  FtdiRecorderDriver driver;
  const auto serials = driver.ListSerials();
  if (serials.empty()) GTEST_SKIP() << "no FTDI 0403:6001 device attached";
  auto port = driver.OpenBySerial(serials.front());
  ASSERT_NE(port, nullptr) << serials.front();
  EXPECT_TRUE(port->SetTimeouts(1000, 0));
  EXPECT_TRUE(port->SetDataCharacteristics(8, 0, 0));
  EXPECT_TRUE(port->SetBaudRate(460800));
  uint8_t buf[64];
  const ReadResult r = port->Read(buf, sizeof buf);
  EXPECT_EQ(r.status, kReadOk);
  EXPECT_LE(r.bytes, sizeof buf);
  EXPECT_TRUE(port->Close());
}

}  // namespace
}  // namespace sn
