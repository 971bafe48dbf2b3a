// The copies of the device tables the spool watcher looks line names up in: a change of the
// table is always seen, however soon after a read it comes.
#include "manager/device_table_cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "manager/finished_recording.h"
#include "support/temp_dir.h"

namespace sn::manager {
namespace {

constexpr const char* kSerial = "ZOVRAK_VA100001";
constexpr const char* kName = "005.03.2024 10 15 30 ZOVRAK_VA100001 - 5.wav";

void WriteTable(const std::string& managerDir) {
  std::string table(5 * 2001, '\0');
  std::memcpy(&table[5], kSerial, 15);
  test::WriteWholeFile(managerDir + "/VA", table);
}

// Line 5's name written in place, as the settings program does, with the modification time
// set to `mtimeSeconds` so that a test decides whether it differs from the one before.
void PutLineFive(const std::string& managerDir, const std::string& name, time_t mtimeSeconds) {
  const std::string path = managerDir + "/VA";
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  std::string field = name;
  field.resize(16, ' ');
  ASSERT_EQ(::pwrite(fd, field.data(), field.size(), 27 + 4 * 19), 16);
  ::close(fd);
  const timespec times[2] = {{mtimeSeconds, 0}, {mtimeSeconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

std::string LineOf(const std::string& managerDir, DeviceTableCache& tables) {
  RecordingJob job;
  std::string error;
  EXPECT_EQ(LookUpJob(managerDir, kName, job, &error, &tables), JobLookup::kFound) << error;
  return job.lineName;
}

// A settled copy is read again once the table's file times or identity say it changed.
TEST(DeviceTableCache, AChangedTableIsReadAgain) {
  test::TempDir dir;
  WriteTable(dir.path());
  DeviceTableCache tables(dir.path(), std::chrono::nanoseconds(0));
  PutLineFive(dir.path(), "Sales", 1000000000);
  EXPECT_EQ(LineOf(dir.path(), tables), "Sales");
  EXPECT_EQ(LineOf(dir.path(), tables), "Sales");
  PutLineFive(dir.path(), "Stock", 1000000100);
  EXPECT_EQ(LineOf(dir.path(), tables), "Stock");

  // Another file put in its place, and a table gone.
  const std::string table = test::ReadWholeFile(dir.path() + "/VA");
  test::WriteWholeFile(dir.path() + "/VA.new", table);
  ASSERT_EQ(::rename((dir.path() + "/VA.new").c_str(), (dir.path() + "/VA").c_str()), 0);
  PutLineFive(dir.path(), "Hall", 1000000100);
  EXPECT_EQ(LineOf(dir.path(), tables), "Hall");
  ASSERT_EQ(::unlink((dir.path() + "/VA").c_str()), 0);
  RecordingJob job;
  EXPECT_EQ(LookUpJob(dir.path(), kName, job, nullptr, &tables), JobLookup::kNoTable);
}

// A table changed within the file system's clock tick keeps its times; a copy read that soon
// after a change is not used again.
TEST(DeviceTableCache, ACopyReadSoonAfterAChangeIsNotTrusted) {
  test::TempDir dir;
  WriteTable(dir.path());
  DeviceTableCache tables(dir.path());
  PutLineFive(dir.path(), "Sales", 1000000000);
  EXPECT_EQ(LineOf(dir.path(), tables), "Sales");
  // Same size, same modification time; only the change time could tell, were it fine enough.
  PutLineFive(dir.path(), "Stock", 1000000000);
  EXPECT_EQ(LineOf(dir.path(), tables), "Stock");
}

TEST(DeviceTableCache, AnUnknownSerialAndAShortTableAreToldAsWithoutACopy) {
  test::TempDir dir;
  DeviceTableCache tables(dir.path());
  test::WriteWholeFile(dir.path() + "/VA", std::string(5 * 2001, '\0'));
  RecordingJob job;
  EXPECT_EQ(LookUpJob(dir.path(), kName, job, nullptr, &tables), JobLookup::kUnknownSerial);
  EXPECT_EQ(LookUpJob(dir.path(), kName, job, nullptr), JobLookup::kUnknownSerial);
  // A table too short for one whole slot holds no recorder, with a copy or without.
  test::WriteWholeFile(dir.path() + "/VA", std::string(5, '\0') + kSerial);
  EXPECT_EQ(LookUpJob(dir.path(), kName, job, nullptr, &tables), JobLookup::kUnknownSerial);
}

}  // namespace
}  // namespace sn::manager
