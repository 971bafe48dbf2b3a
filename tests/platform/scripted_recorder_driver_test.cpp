#include "platform/scripted_recorder_driver.h"

#include <gtest/gtest.h>

namespace sn {
namespace {

TEST(ScriptedRecorderDriver, PlaysItsScript) {
  FakeClock clock;
  ScriptedRecorderDriver driver(&clock);
  driver.QueueScans({{"A"}, {"A", "B"}});
  EXPECT_EQ(driver.ListSerials(), std::vector<std::string>{"A"});
  EXPECT_EQ(driver.OpenBySerial("B"), nullptr);  // not attached yet
  EXPECT_EQ(driver.ListSerials(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(driver.ListSerials(), (std::vector<std::string>{"A", "B"}));  // the last one stays
  EXPECT_EQ(driver.Scans(), 3);

  driver.FailOpens("A", 1);
  EXPECT_EQ(driver.OpenBySerial("A"), nullptr);
  auto port = driver.OpenBySerial("A");
  ASSERT_NE(port, nullptr);
  EXPECT_TRUE(port->SetTimeouts(1000, 0));
  EXPECT_TRUE(port->SetDataCharacteristics(8, 0, 0));
  EXPECT_TRUE(port->SetBaudRate(460800));

  driver.QueueReads("A", {ScriptedRead::Data("abcdef"), ScriptedRead::Timeout(),
                          ScriptedRead::Failure(kReadIoError)});
  uint8_t buf[4];
  ReadResult r = port->Read(buf, sizeof buf);
  EXPECT_EQ(r.bytes, 4u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 4), "abcd");
  r = port->Read(buf, sizeof buf);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), r.bytes), "ef");
  const auto before = clock.Monotonic();
  r = port->Read(buf, sizeof buf);
  EXPECT_EQ(r.status, kReadOk);
  EXPECT_EQ(r.bytes, 0u);
  EXPECT_EQ(clock.Monotonic() - before, std::chrono::milliseconds{1000});
  EXPECT_EQ(port->Read(buf, sizeof buf).status, kReadIoError);
  EXPECT_EQ(port->Read(buf, sizeof buf).bytes, 0u);  // the script is over: time-outs
  EXPECT_TRUE(port->Reset());
  EXPECT_TRUE(port->Close());

  const ScriptedPortLog log = driver.Log("A");
  EXPECT_EQ(log.opens, 1);
  EXPECT_EQ(log.failedOpens, 1);
  EXPECT_EQ(log.reads, 5);
  EXPECT_EQ(log.resets, 1);
  EXPECT_EQ(log.closes, 1);
  EXPECT_EQ(log.readTimeoutMs, 1000);
  EXPECT_EQ(log.dataBits, 8);
  EXPECT_EQ(log.baud, 460800);
}

}  // namespace
}  // namespace sn
