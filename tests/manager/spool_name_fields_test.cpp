#include <unistd.h>

#include <gtest/gtest.h>

#include "manager/finished_recording.h"
#include "spine_fixtures.h"

namespace sn::manager {
namespace {

struct NameCase {
  const char* name;
  bool parses;
  const char* serial;
  const char* channel;
  Family family;
  int line;
};

// Names as the spool writes them: state, "dd.mm.yyyy hh mm ss", blank, serial, " - ",
// channel, ".wav"; a one-digit channel is followed at once by ".wav".
const NameCase kNames[] = {
    {"005.03.2024 10 15 30 ZOVRAK_VA100001 - 5.wav", true, "ZOVRAK_VA100001", "05", Family::kVA, 5},
    {"005.03.2024 10 15 30 ZOVRAK_VA100001 - 30.wav", true, "ZOVRAK_VA100001", "30", Family::kVA,
     30},
    {"005.03.2024 10 15 30 ZOVRAK_VB100002 - 4.wav", true, "ZOVRAK_VB100002", "04", Family::kVB, 4},
    {"005.03.2024 10 15 30 ZOVRAK_VC100003 - 31.wav", true, "ZOVRAK_VC100003", "31", Family::kVC,
     5},
    {"005.03.2024 10 15 30 ZOVRAK_VC100003 - 42.wav", true, "ZOVRAK_VC100003", "42", Family::kVC,
     8},
    // The start date one character short moves the serial to 21 and the channel to 39.
    {"05.03.2024 10 15 30 ZOVRAK_VA100001 - 5.wav", true, "ZOVRAK_VA100001", "05", Family::kVA, 5},
    {"005.3.2024 10 15 30 ZOVRAK_VC100003 - 12.wav", true, "ZOVRAK_VC100003", "12", Family::kVC, 2},
    // Garbage.
    {"0", false, "", "", Family::kVA, 0},
    {"005.03.2024 10 15 30 ZOVRAK_VA100001 - .wav", false, "", "", Family::kVA, 0},
    {"005.03.2024 10 15 30 ZOVRAK_VA100001 - ab.wav", false, "", "", Family::kVA, 0},
    {"005.03.2024 10 15 30 ZOVRAK_VA100001 - 31.wav", false, "", "", Family::kVA, 0},
    {"005.03.2024 10 15 30 ZOVRAK_VA100001 - 0.wav", false, "", "", Family::kVA, 0},
    {"005.03.2024 10 15 30 ZOVRAK_VB100002 - 5.wav", false, "", "", Family::kVB, 0},
    {"005.03.2024 10 15 30 ZOVRAK_VC100003 - 13.wav", false, "", "", Family::kVC, 0},
    {"005.03.2024 10 15 30 ZOVRAK_VC100003 - 51.wav", false, "", "", Family::kVC, 0},
    {"005.03.2024 10 15 30 ZOVRAK_VC100003 - 1.wav", false, "", "", Family::kVC, 0},
    {"005.03.2024 10 15 30 ZOVRAK_VD100001 - 5.wav", false, "", "", Family::kVA, 0},
    {"005.03.2024 10 15 30 ZOVRAK_VA1000/1 - 5.wav", false, "", "", Family::kVA, 0},
    {"005.03.2024 10 15 30 ../../etc/passwd - 5.wav", false, "", "", Family::kVA, 0},
    {"0xx.03.2024 10 15 30 ZOVRAK_VA100001 - 5.wav", false, "", "", Family::kVA, 0},
    {"005.03.2024 10 15 30 ZOVRAK_VA100001 - 5.mp3", false, "", "", Family::kVA, 0},
    {"005.03.2024 10 15 30 ZOVRAK_VA100001 - 12.wav.tmp", false, "", "", Family::kVA, 0},
    {"005.03.2024 10 15 30 ZOVRAK_VA100001 + 5.wav", false, "", "", Family::kVA, 0},
};

TEST(SpoolNameFields, TableOfNames) {
  for (const auto& c : kNames) {
    SCOPED_TRACE(c.name);
    std::string error;
    const auto fields = ParseSpoolNameFields(c.name, &error);
    ASSERT_EQ(fields.has_value(), c.parses) << error;
    if (!c.parses) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(fields->serial, c.serial);
    EXPECT_EQ(fields->channel, c.channel);
    EXPECT_EQ(fields->family, c.family);
    EXPECT_EQ(fields->line, c.line);
  }
}

class LookUpJobTest : public ::testing::Test {
 protected:
  test::ManagerRoot root;
};

TEST_F(LookUpJobTest, VaLineNameAtSlotStartPlus27Plus19PerLine) {
  root.PutSerial(Family::kVA, 2, "ZOVRAK_VA100001");
  root.PutLineName(Family::kVA, 2, 27 + 76, "Бухгалтерия");  // line 5, index 4
  RecordingJob job;
  ASSERT_EQ(
      LookUpJob(root.managerDir, "005.03.2024 10 15 30 ZOVRAK_VA100001 - 5.wav", job, nullptr),
      JobLookup::kFound);
  EXPECT_EQ(job.spoolName, "005.03.2024 10 15 30 ZOVRAK_VA100001 - 5.wav");
  EXPECT_EQ(job.lineName, "Бухгалтерия");
  EXPECT_FALSE(job.vbFamily);
  EXPECT_FALSE(job.toneDialling);
}

TEST_F(LookUpJobTest, VcRowAndChannelGiveTheLine) {
  root.PutSerial(Family::kVC, 0, "ZOVRAK_VC100003");
  root.PutLineName(Family::kVC, 0, 23 + 76, "Reception");  // row 3 channel 1: line 5
  RecordingJob job;
  ASSERT_EQ(
      LookUpJob(root.managerDir, "005.03.2024 10 15 30 ZOVRAK_VC100003 - 31.wav", job, nullptr),
      JobLookup::kFound);
  EXPECT_EQ(job.lineName, "Reception");
  EXPECT_FALSE(job.vbFamily);
}

TEST_F(LookUpJobTest, VbDialModeByte) {
  root.PutSerial(Family::kVB, 1, "ZOVRAK_VB100002");
  root.PutLineName(Family::kVB, 1, 23 + 19, "Line2");
  root.PutLineName(Family::kVB, 1, 23 + 57, "Line4");
  root.Poke(Family::kVB, 501 + 21 + 19, "-");  // line 2 dials by tone
  root.Poke(Family::kVB, 501 + 21 + 57, "+");  // line 4 by pulses
  RecordingJob tone;
  ASSERT_EQ(
      LookUpJob(root.managerDir, "005.03.2024 10 15 30 ZOVRAK_VB100002 - 2.wav", tone, nullptr),
      JobLookup::kFound);
  EXPECT_EQ(tone.lineName, "Line2");
  EXPECT_TRUE(tone.vbFamily);
  EXPECT_TRUE(tone.toneDialling);
  RecordingJob pulse;
  ASSERT_EQ(
      LookUpJob(root.managerDir, "005.03.2024 10 15 30 ZOVRAK_VB100002 - 4.wav", pulse, nullptr),
      JobLookup::kFound);
  EXPECT_EQ(pulse.lineName, "Line4");
  EXPECT_FALSE(pulse.toneDialling);
}

TEST_F(LookUpJobTest, ShiftedNameKeepsItsOwnSpoolName) {
  root.PutSerial(Family::kVA, 0, "ZOVRAK_VA100001");
  root.PutLineName(Family::kVA, 0, 27, "L1");
  RecordingJob job;
  ASSERT_EQ(LookUpJob(root.managerDir, "05.03.2024 10 15 30 ZOVRAK_VA100001 - 1.wav", job, nullptr),
            JobLookup::kFound);
  EXPECT_EQ(job.spoolName, "05.03.2024 10 15 30 ZOVRAK_VA100001 - 1.wav");
  EXPECT_EQ(job.lineName, "L1");
}

TEST_F(LookUpJobTest, SerialInTwoSlotsUsesTheFirst) {
  root.PutSerial(Family::kVA, 1, "ZOVRAK_VA100001");
  root.PutLineName(Family::kVA, 1, 27, "First");
  root.PutSerial(Family::kVA, 3, "ZOVRAK_VA100001");
  root.PutLineName(Family::kVA, 3, 27, "Second");
  RecordingJob job;
  ASSERT_EQ(
      LookUpJob(root.managerDir, "005.03.2024 10 15 30 ZOVRAK_VA100001 - 1.wav", job, nullptr),
      JobLookup::kFound);
  EXPECT_EQ(job.lineName, "First");
}

TEST_F(LookUpJobTest, UnknownSerialMissingTableAndBadName) {
  RecordingJob job;
  EXPECT_EQ(
      LookUpJob(root.managerDir, "005.03.2024 10 15 30 ZOVRAK_VA100009 - 1.wav", job, nullptr),
      JobLookup::kUnknownSerial);
  ::unlink(root.table(Family::kVB).c_str());
  EXPECT_EQ(
      LookUpJob(root.managerDir, "005.03.2024 10 15 30 ZOVRAK_VB100002 - 1.wav", job, nullptr),
      JobLookup::kNoTable);
  std::string error;
  EXPECT_EQ(LookUpJob(root.managerDir, "0garbage.wav", job, &error), JobLookup::kBadName);
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace sn::manager
