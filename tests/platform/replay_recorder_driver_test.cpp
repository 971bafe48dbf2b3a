#include "platform/replay_recorder_driver.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "platform/clock.h"
#include "support/temp_dir.h"

namespace sn {
namespace {

using std::chrono::milliseconds;

std::string Pattern(size_t n, uint8_t salt = 0) {
  std::string s(n, '\0');
  // Never 0xFE, which a VB stream reserves for its frame markers.
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + salt) % 250);
  return s;
}

// A VB frame: marker, line-state byte, 256 cycles of one sample per active line.
std::string VbFrame(uint8_t lineState) {
  int active = 0;
  for (int i = 0; i < 4; ++i) active += (lineState >> i) & 1;
  return std::string{'\xFE', static_cast<char>(lineState)} + Pattern(256 * active, 3);
}

milliseconds Since(const Clock& clock, std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<milliseconds>(clock.Monotonic() - start);
}

TEST(ReplayRecorderDriver, ListsOnlyRecorderFilesAndFifos) {
  test::TempDir dir;
  for (const char* name : {"ZOVRAK_VA100001", "ZOVRAK_VB100002", "ZOVRAK_VC100003",
                           "ZOVRAK_VD100004",   // unknown family
                           "ZOVRAL_VA100005",   // wrong maker word
                           "ZOVRAK_VA10006",    // 14 characters
                           "ZOVRAK_VA1000077",  // 16 characters
                           "ZOVRAK_VA10000x",   // not six digits
                           "ZOVRAK-VA100008"})  // separator
    test::WriteWholeFile(dir / name, "x");
  ASSERT_EQ(mkfifo((dir / "ZOVRAK_VB100009").c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "ZOVRAK_VA100010");
  std::filesystem::create_symlink(dir / "ZOVRAK_VA100001", dir / "ZOVRAK_VA100011");

  ReplayRecorderDriver driver(dir.path());
  EXPECT_EQ(driver.ListSerials(), (std::vector<std::string>{"ZOVRAK_VA100001", "ZOVRAK_VB100002",
                                                            "ZOVRAK_VB100009", "ZOVRAK_VC100003"}));
  EXPECT_EQ(driver.OpenBySerial("ZOVRAK_VD100004"), nullptr);
  EXPECT_EQ(driver.OpenBySerial("ZOVRAK_VA100010"), nullptr);
  EXPECT_EQ(driver.OpenBySerial("ZOVRAK_VA100011"), nullptr);
  EXPECT_EQ(driver.OpenBySerial("ZOVRAK_VA199999"), nullptr);
  EXPECT_EQ(driver.OpenBySerial("../ZOVRAK_VA100001"), nullptr);
  EXPECT_NE(driver.OpenBySerial("ZOVRAK_VA100001"), nullptr);
  EXPECT_EQ(ReplayRecorderDriver(dir / "missing").ListSerials(), std::vector<std::string>{});
}

struct PaceCase {
  const char* serial;
  std::string stream;
  size_t block;
  milliseconds expected;  // the stream's length on the recorder's own clock
};

void PrintTo(const PaceCase& c, std::ostream* os) {
  *os << c.serial << ", " << c.stream.size() << " bytes";
}

class ReplayPace : public testing::TestWithParam<PaceCase> {};

TEST_P(ReplayPace, FileIsDeliveredAtTheFamilysRate) {
  const PaceCase& c = GetParam();
  test::TempDir dir;
  test::WriteWholeFile(dir / c.serial, c.stream);
  FakeClock clock;
  ReplayRecorderDriver driver(dir.path(), clock);
  auto port = driver.OpenBySerial(c.serial);
  ASSERT_NE(port, nullptr);
  ASSERT_TRUE(port->SetTimeouts(1000, 0));
  const auto start = clock.Monotonic();

  std::string got;
  std::vector<uint8_t> buf(c.block);
  milliseconds lastData{0};
  for (int i = 0; i < 100000 && got.size() < c.stream.size(); ++i) {
    ReadResult r = port->Read(buf.data(), buf.size());
    ASSERT_EQ(r.status, kReadOk);
    ASSERT_LE(r.bytes, buf.size());
    got.append(reinterpret_cast<char*>(buf.data()), r.bytes);
    if (r.bytes > 0) lastData = Since(clock, start);
  }
  ASSERT_EQ(got, c.stream);
  EXPECT_GE(lastData, c.expected);
  EXPECT_LE(lastData, c.expected + milliseconds{1});

  // At the end the recorder stays attached and silent: the read waits out its time-out.
  const auto before = clock.Monotonic();
  ReadResult r = port->Read(buf.data(), buf.size());
  EXPECT_EQ(r.status, kReadOk);
  EXPECT_EQ(r.bytes, 0u);
  EXPECT_EQ(clock.Monotonic() - before, milliseconds{1000});
}

std::string VbStream() {
  std::string s;
  for (int i = 0; i < 10; ++i) s += VbFrame(0x0F);  // 1026-byte frames
  for (int i = 0; i < 5; ++i) s += VbFrame(0x00);   // 2-byte frames of idle lines
  for (int i = 0; i < 5; ++i) s += VbFrame(0x01);   // 258-byte frames
  return s;
}

std::string PaceName(const testing::TestParamInfo<PaceCase>& info) {
  return std::string(info.param.serial) + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(
    Families, ReplayPace,
    testing::Values(PaceCase{"ZOVRAK_VA100001", Pattern(51200), 64, milliseconds{100}},
                    PaceCase{"ZOVRAK_VC100001", Pattern(19200), 640, milliseconds{100}},
                    // 20 frames of 32 ms, whatever their lengths
                    PaceCase{"ZOVRAK_VB100001", VbStream(), 1028, milliseconds{640}},
                    // a stream without markers comes no faster than full frames would
                    PaceCase{"ZOVRAK_VB100002", Pattern(10260), 1028, milliseconds{320}}),
    PaceName);

TEST(ReplayRecorderDriver, RealClockPacesLoosely) {
  test::TempDir dir;
  test::WriteWholeFile(dir / "ZOVRAK_VA100001", Pattern(25600));  // 50 ms of VA
  ReplayRecorderDriver driver(dir.path());
  auto port = driver.OpenBySerial("ZOVRAK_VA100001");
  ASSERT_NE(port, nullptr);
  const auto start = std::chrono::steady_clock::now();
  size_t total = 0;
  uint8_t buf[64];
  while (total < 25600) {
    ReadResult r = port->Read(buf, sizeof buf);
    ASSERT_EQ(r.status, kReadOk);
    ASSERT_GT(r.bytes, 0u);
    total += r.bytes;
  }
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, milliseconds{45});
  EXPECT_LT(took, std::chrono::seconds{20});
}

TEST(ReplayRecorderDriver, DeletingTheFileUnplugsTheRecorder) {
  test::TempDir dir;
  test::WriteWholeFile(dir / "ZOVRAK_VC100001", Pattern(6400));
  FakeClock clock;
  ReplayRecorderDriver driver(dir.path(), clock);
  auto port = driver.OpenBySerial("ZOVRAK_VC100001");
  ASSERT_NE(port, nullptr);
  uint8_t buf[640];
  EXPECT_EQ(port->Read(buf, sizeof buf).bytes, 640u);
  ASSERT_EQ(unlink((dir / "ZOVRAK_VC100001").c_str()), 0);
  EXPECT_EQ(port->Read(buf, sizeof buf).status, kReadIoError);
  EXPECT_TRUE(driver.ListSerials().empty());
  EXPECT_EQ(driver.OpenBySerial("ZOVRAK_VC100001"), nullptr);
  EXPECT_TRUE(port->Close());
}

TEST(ReplayRecorderDriver, ResetAndReopenKeepThePosition) {
  test::TempDir dir;
  const std::string stream = Pattern(3000);
  test::WriteWholeFile(dir / "ZOVRAK_VA100001", stream);
  FakeClock clock;
  ReplayRecorderDriver driver(dir.path(), clock);
  auto port = driver.OpenBySerial("ZOVRAK_VA100001");
  ASSERT_NE(port, nullptr);
  uint8_t buf[1000];
  ASSERT_EQ(port->Read(buf, sizeof buf).bytes, 1000u);
  EXPECT_TRUE(port->Reset());
  ASSERT_EQ(port->Read(buf, sizeof buf).bytes, 1000u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 1000), stream.substr(1000, 1000));
  EXPECT_TRUE(port->Close());
  EXPECT_EQ(driver.Position("ZOVRAK_VA100001"), 2000u);

  port = driver.OpenBySerial("ZOVRAK_VA100001");
  ASSERT_NE(port, nullptr);
  ASSERT_EQ(port->Read(buf, sizeof buf).bytes, 1000u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 1000), stream.substr(2000, 1000));
  // Ended: a reopened recorder stays silent instead of sending old audio again.
  port = driver.OpenBySerial("ZOVRAK_VA100001");
  ReadResult r = port->Read(buf, sizeof buf);
  EXPECT_EQ(r.status, kReadOk);
  EXPECT_EQ(r.bytes, 0u);

  // Unplugged and plugged again with a new file: a new stream.
  port.reset();
  ASSERT_EQ(unlink((dir / "ZOVRAK_VA100001").c_str()), 0);
  EXPECT_TRUE(driver.ListSerials().empty());
  test::WriteWholeFile(dir / "ZOVRAK_VA100001", Pattern(500, 9));
  port = driver.OpenBySerial("ZOVRAK_VA100001");
  ASSERT_NE(port, nullptr);
  ASSERT_EQ(port->Read(buf, 500).bytes, 500u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 500), Pattern(500, 9));
}

TEST(ReplayRecorderDriver, BytesAppendedAfterTheEndAreDelivered) {
  test::TempDir dir;
  test::WriteWholeFile(dir / "ZOVRAK_VA100001", Pattern(100));
  FakeClock clock;
  ReplayRecorderDriver driver(dir.path(), clock);
  auto port = driver.OpenBySerial("ZOVRAK_VA100001");
  uint8_t buf[64];
  size_t total = 0;
  while (total < 100) total += port->Read(buf, sizeof buf).bytes;
  EXPECT_EQ(port->Read(buf, sizeof buf).bytes, 0u);
  {
    const int fd = open((dir / "ZOVRAK_VA100001").c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "tail", 4), 4);
    close(fd);
  }
  ReadResult r = port->Read(buf, sizeof buf);
  EXPECT_EQ(r.status, kReadOk);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), r.bytes), "tail");
}

class ReplayFifo : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(mkfifo(path().c_str(), 0600), 0);
    port_ = driver_.OpenBySerial("ZOVRAK_VB100001");
    ASSERT_NE(port_, nullptr);
    ASSERT_TRUE(port_->SetTimeouts(20, 0));
  }
  std::string path() const { return dir_ / "ZOVRAK_VB100001"; }
  int OpenWriter() const { return open(path().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); }

  test::TempDir dir_;
  ReplayRecorderDriver driver_{dir_.path()};
  std::unique_ptr<RecorderPort> port_;
};

TEST_F(ReplayFifo, SilentUntilAWriterComes) {
  uint8_t buf[16];
  ReadResult r = port_->Read(buf, sizeof buf);
  EXPECT_EQ(r.status, kReadOk);
  EXPECT_EQ(r.bytes, 0u);
}

TEST_F(ReplayFifo, DeliversWhatTheWriterWritesAndAClosedWriterIsATransferError) {
  const int writer = OpenWriter();
  ASSERT_GE(writer, 0);
  ASSERT_EQ(write(writer,
                  "\xFE\x01"
                  "abc",
                  5),
            5);
  uint8_t buf[16];
  ReadResult r = port_->Read(buf, sizeof buf);
  EXPECT_EQ(r.status, kReadOk);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), r.bytes),
            "\xFE\x01"
            "abc");
  ASSERT_EQ(write(writer, "de", 2), 2);
  close(writer);
  r = port_->Read(buf, sizeof buf);  // what was written before the close still comes
  EXPECT_EQ(r.status, kReadOk);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), r.bytes), "de");
  EXPECT_EQ(port_->Read(buf, sizeof buf).status, kReadIoError);
  EXPECT_TRUE(port_->Close());
}

TEST_F(ReplayFifo, DeletingTheFifoUnplugsTheRecorder) {
  const int writer = OpenWriter();
  ASSERT_GE(writer, 0);
  ASSERT_EQ(unlink(path().c_str()), 0);
  uint8_t buf[16];
  EXPECT_EQ(port_->Read(buf, sizeof buf).status, kReadIoError);
  EXPECT_TRUE(driver_.ListSerials().empty());
  close(writer);
}

TEST(MakeRecorderDriver, ReplayFolderFromTheEnvironment) {
  test::TempDir dir;
  test::WriteWholeFile(dir / "ZOVRAK_VC100007", "x");
  ASSERT_EQ(setenv("SONARO_REPLAY_DIR", dir.path().c_str(), 1), 0);
  auto driver = MakeRecorderDriver();
  unsetenv("SONARO_REPLAY_DIR");
  EXPECT_EQ(driver->ListSerials(), std::vector<std::string>{"ZOVRAK_VC100007"});
}

}  // namespace
}  // namespace sn
