#include "manager/retention.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <filesystem>

#include "common/recording/calls_schema.h"
#include "common/recording/store_path.h"
#include "common/text/date_time_text.h"
#include "support/temp_dir.h"

namespace sn::manager {
namespace {

namespace fs = std::filesystem;

// The trailer as the processor writes it, from the byte layout of a stored recording:
// keep flag, "NUM", 35 number bytes, a zero byte, "CMT", 28 comment bytes, "ICID", 28 caller
// id bytes, "IEXT", 93 extension bytes.
std::string Trailer(char flag) {
  std::string t;
  t += flag;
  t += "NUM" + std::string(35, ' ');
  t += '\0';
  t += "CMT" + std::string(28, ' ');
  t += "ICID" + std::string(28, ' ');
  t += "IEXT" + std::string(93, ' ');
  return t;
}

// A stored recording: a WAV header, `audio` bytes of audio, the 200-byte trailer.
std::string Recording(char flag, size_t audio = 100) {
  return "RIFF" + std::string(40, '\x01') + std::string(audio, '\x55') + Trailer(flag);
}

// The fake "today": noon of 31.03.2024, local time.
Clock::WallTime Today() {
  return FromLocal(LocalDateTime{2024, 3, 31, 12, 0, 0});
}

class RetentionTest : public ::testing::Test {
 protected:
  RetentionTest() : clock_(Today()) {
    fs::create_directories(store());
    fs::create_directories(dir_ / "db");
    fs::create_directories(dir_ / "SNManager");
    Database db = Database::Create(dir_ / "db/Records.mdb");
    CreateCallsTable(db);
    UseDb(true);
  }

  std::string recFolder() const { return dir_ / "rec"; }
  std::string store() const { return StoreRoot(recFolder()); }
  std::string locks() const { return dir_ / "SNManager/.locks"; }
  std::string day(const std::string& name) const { return store() + "/" + name; }

  void UseDb(bool on) {
    ManagerSettings s;
    s.useDb = on;
    s.dbFolder = dir_ / "db";
    ASSERT_TRUE(cache_.Replace(s));
  }

  // Writes <store>/<dayName>/<fileName>; returns its path.
  std::string Store(const std::string& dayName, const std::string& fileName,
                    const std::string& bytes) {
    fs::create_directories(day(dayName));
    const std::string path = day(dayName) + "/" + fileName;
    test::WriteWholeFile(path, bytes);
    return path;
  }

  void AddRow(const std::string& co, const std::string& date, const std::string& time) {
    Database db = Database::Open(dir_ / "db/Records.mdb");
    CallsTable calls(db);
    CallRow row;
    row.co = co;
    row.date = date;
    row.time = time;
    row.length = "00:00:10";
    calls.Insert(row);
  }

  std::vector<std::string> Rows() {
    Database db = Database::Open(dir_ / "db/Records.mdb");
    Statement read = db.Prepare("SELECT CO, DATE, TIME FROM calls ORDER BY DATE, TIME, CO");
    std::vector<std::string> rows;
    while (read.Step())
      rows.push_back(read.ColumnText(0) + " " + read.ColumnText(1) + " " + read.ColumnText(2));
    return rows;
  }

  RetentionContext Context() {
    RetentionContext c{cache_, locks(), disk_, clock_, {}};
    c.removeFile = removeFile_;
    return c;
  }

  RetentionResult Pass(int32_t keepDays, int32_t sizeLimit, std::string rec = "") {
    DeleteFileTh retention({keepDays, sizeLimit, rec.empty() ? recFolder() : rec}, Context());
    return retention.RunPass();
  }

  test::TempDir dir_;
  FakeClock clock_;
  SettingsCache cache_;
  FakeDiskSpace disk_{100000};
  std::function<bool(int, const std::string&)> removeFile_;
};

TEST_F(RetentionTest, TheKeepFlagIsTheByte200BeforeTheEnd) {
  const struct {
    const char* name;
    std::string bytes;
    bool deletable;
  } cases[] = {
      {"Ln1103000.wav", Recording('I'), true},
      {"Ln2103000.wav", Recording('N'), false},
      {"Ln3103000.wav", Recording('I', 0), true},           // exactly header + trailer
      {"Ln4103000.wav", "I" + std::string(50, 'x'), true},  // short: its first byte
      {"Ln5103000.wav", "RIFF" + std::string(50, 'x'), false},
      {"Ln6103000.wav", "", false},
      {"Ln7103000.wav", std::string(300, 'I') + "N" + std::string(199, 'I'), false},
  };
  for (const auto& c : cases) {
    const std::string path = Store("20240301", c.name, c.bytes);
    EXPECT_EQ(DeleteFileTh::HasTagTrailer(path), c.deletable) << c.name;
  }
  EXPECT_FALSE(DeleteFileTh::HasTagTrailer(day("20240301") + "/missing103000.wav"));
  const std::string link = day("20240301") + "/Ln8103000.wav";
  fs::create_symlink(day("20240301") + "/Ln1103000.wav", link);
  EXPECT_FALSE(DeleteFileTh::HasTagTrailer(link));  // a symlink is not followed
}

TEST_F(RetentionTest, DaysThirtyOrMoreAwayGoInBothDirections) {
  const struct {
    const char* day;
    bool deleted;
  } cases[] = {
      {"20240301", true},                        // 30 days before today
      {"20240302", false},                       // 29 days before
      {"20240131", true},                        // 60 days before
      {"20240330", false}, {"20240331", false},  // yesterday, today
      {"20240429", false},                       // 29 days ahead
      {"20240430", true},  // 30 days ahead: a wrong clock or folder, treated alike
      {"20230331", true},
  };
  for (const auto& c : cases) Store(c.day, "Ln1103000.wav", Recording('I'));
  const RetentionResult result = Pass(30, 100);
  for (const auto& c : cases) EXPECT_EQ(test::FileExists(day(c.day)), !c.deleted) << c.day;
  EXPECT_EQ(result.filesDeleted, 4);
  EXPECT_EQ(result.foldersRemoved, 4);
  EXPECT_TRUE(test::FileExists(locks() + "/mutexconv"));  // taken where the programs share it
}

TEST_F(RetentionTest, OnlyRecordingsThatMayBeDeletedGoAndTheirFolderStaysWhenNotEmpty) {
  Store("20240101", "Ln1103000.wav", Recording('I'));
  Store("20240101", "Ln2103000.wav", Recording('N'));
  Store("20240101", "abc.wav", Recording('I'));                // 10 characters or fewer
  Store("20240101", "Ln1.wav.xyz", Recording('I'));            // 11 characters: taken
  Store("20240101", ".Ln3103000.wav.part", Recording('I'));    // conversion in progress
  Store("20240101", "Оф103000.wav", "I");                      // 12 characters, Cyrillic
  Store("20240102", "Ж.wav", Recording('I'));                  // short name, 6 bytes in UTF-8
  fs::create_directories(day("20240101") + "/sub103000.wav");  // a folder, not a recording
  Pass(30, 100);
  EXPECT_EQ(test::ListFolder(day("20240101")),
            (std::vector<std::string>{".Ln3103000.wav.part", "Ln2103000.wav", "abc.wav",
                                      "sub103000.wav"}));
  EXPECT_EQ(test::ListFolder(day("20240102")), (std::vector<std::string>{"Ж.wav"}));
}

TEST_F(RetentionTest, EntriesThatAreNotDayFoldersAreSkippedAndThePassGoesOn) {
  const char* stray[] = {"notadate", "20241399", "20240230", "2024030", "202403010", "abcdefgh"};
  for (const char* name : stray) Store(name, "Ln1103000.wav", Recording('I'));
  test::WriteWholeFile(store() + "/20240105", Recording('I'));  // a file with a day's name
  const char* old[] = {"20240101", "20240102", "20240103", "20240104"};
  for (const char* name : old) Store(name, "Ln1103000.wav", Recording('I'));
  Pass(30, 100);
  for (const char* name : stray) EXPECT_TRUE(test::FileExists(day(name) + "/Ln1103000.wav"));
  EXPECT_TRUE(test::FileExists(store() + "/20240105"));
  for (const char* name : old) EXPECT_FALSE(test::FileExists(day(name))) << name;
}

TEST_F(RetentionTest, SymlinksAreNeverFollowed) {
  const std::string outside = dir_ / "outside";
  fs::create_directories(outside);
  test::WriteWholeFile(outside + "/Ln1103000.wav", Recording('I'));
  fs::create_directory_symlink(outside, day("20240101"));  // a linked day
  Store("20240102", "Ln2103000.wav", Recording('I'));
  fs::create_symlink(outside + "/Ln1103000.wav", day("20240102") + "/Ln1103000.wav");
  Pass(30, 50);
  EXPECT_TRUE(test::FileExists(outside + "/Ln1103000.wav"));
  EXPECT_TRUE(fs::is_symlink(day("20240101")));
  EXPECT_EQ(test::ListFolder(day("20240102")), (std::vector<std::string>{"Ln1103000.wav"}));
}

TEST_F(RetentionTest, TheSizeStepTakesOldestDaysFirstUntilEnoughIsFreed) {
  // A disk of 100000 bytes, a share of 50 %: limit 50000. Three days of 20000 bytes each.
  const size_t audio = 20000 - 244;
  Store("20240303", "Ln1103000.wav", Recording('I', audio));
  Store("20240301", "Ln1103000.wav", Recording('N', 15000 - 244));  // kept
  Store("20240301", "Ln2103000.wav", Recording('I', 5000 - 244));
  Store("20240302", "Ln1103000.wav", Recording('I', 10000 - 244));
  Store("20240302", "Ln2103000.wav", Recording('I', 10000 - 244));
  const RetentionResult result = Pass(0, 50);
  // 10000 over the limit: the oldest day gives 5000, the next one the rest; the third stays.
  EXPECT_EQ(test::ListFolder(day("20240301")), (std::vector<std::string>{"Ln1103000.wav"}));
  EXPECT_FALSE(test::FileExists(day("20240302")));
  EXPECT_TRUE(test::FileExists(day("20240303") + "/Ln1103000.wav"));
  EXPECT_EQ(result.bytesFreed, 25000u);
}

TEST_F(RetentionTest, AStoreWithinItsShareLosesNothing) {
  Store("20240301", "Ln1103000.wav", Recording('I', 30000));
  Store("20240302", "Ln1103000.wav", Recording('I', 19000));
  EXPECT_EQ(Pass(0, 50).filesDeleted, 0);
  disk_ = FakeDiskSpace(0);  // size unknown: the step is skipped
  EXPECT_EQ(Pass(0, 10).filesDeleted, 0);
  EXPECT_EQ(Pass(0, -5).filesDeleted, 0);     // a share below zero is no share
  EXPECT_EQ(Pass(-30, 100).filesDeleted, 0);  // nor is an age below zero
  EXPECT_EQ(test::ListFolder(store()), (std::vector<std::string>{"20240301", "20240302"}));
}

// A share of the settings file far above 100 % on a disk of terabytes is no limit at all,
// however far past 64 bits the byte count it stands for lies.
TEST_F(RetentionTest, AShareBeyondEveryByteCountLosesNothing) {
  Store("20240301", "Ln1103000.wav", Recording('I', 30000));
  disk_ = FakeDiskSpace(4'000'000'000'000);
  EXPECT_EQ(Pass(0, 2'147'483'647).filesDeleted, 0);
  EXPECT_EQ(Pass(0, 500).filesDeleted, 0);
  EXPECT_EQ(test::ListFolder(day("20240301")), (std::vector<std::string>{"Ln1103000.wav"}));
}

TEST_F(RetentionTest, AStoreThatIsNoAbsoluteFolderIsLeftAlone) {
  Store("20240101", "Ln1103000.wav", Recording('I'));
  EXPECT_EQ(Pass(30, 10, "rec").filesDeleted, 0);
  EXPECT_TRUE(test::FileExists(day("20240101") + "/Ln1103000.wav"));
}

TEST_F(RetentionTest, RowsGoOnlyWithTheirFilesAndMatchReplacedLineNames) {
  Store("20240101", "Ln01103000.wav", Recording('I'));  // line Ln:1
  Store("20240101", "a0b0c0d0e0f0g0h0i0j111111.wav", Recording('I'));
  Store("20240101", "Касса120000.wav", Recording('I'));
  Store("20240101", "Ln2103000.wav", Recording('N'));   // kept
  Store("20240101", "Busy103000.wav", Recording('I'));  // its removal fails
  AddRow("Ln:1", "20240101", "10:30:00");
  AddRow(R"(a\b/c|d:e*f?g"h>i<j)", "20240101", "11:11:11");
  AddRow("Касса", "20240101", "12:00:00");
  AddRow("Ln2", "20240101", "10:30:00");
  AddRow("Busy", "20240101", "10:30:00");
  AddRow("Ln:1", "20240102", "10:30:00");  // another day
  AddRow("Ln:1", "20240101", "10:30:01");  // another time
  AddRow("Ln:2", "20240101", "10:30:00");  // another line
  removeFile_ = [](int fd, const std::string& name) {
    return name != "Busy103000.wav" && ::unlinkat(fd, name.c_str(), 0) == 0;
  };
  const RetentionResult result = Pass(30, 100);
  EXPECT_EQ(result.filesDeleted, 3);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Busy 20240101 10:30:00", "Ln2 20240101 10:30:00",
                                              "Ln:2 20240101 10:30:00", "Ln:1 20240101 10:30:01",
                                              "Ln:1 20240102 10:30:00"}));
  EXPECT_EQ(test::ListFolder(day("20240101")),
            (std::vector<std::string>{"Busy103000.wav", "Ln2103000.wav"}));
}

TEST_F(RetentionTest, AFileThatStaysIsNotCountedAsFreed) {
  // 10000 over a limit of 50000; the oldest day's file cannot be removed, so the next day goes.
  Store("20240301", "Ln1103000.wav", Recording('I', 20000 - 244));
  Store("20240302", "Ln1103000.wav", Recording('I', 20000 - 244));
  Store("20240303", "Ln1103000.wav", Recording('I', 20000 - 244));
  removeFile_ = [this](int fd, const std::string& name) {
    struct stat st {};
    fstat(fd, &st);
    struct stat first {};
    stat(day("20240301").c_str(), &first);
    return st.st_ino != first.st_ino && ::unlinkat(fd, name.c_str(), 0) == 0;
  };
  const RetentionResult result = Pass(0, 50);
  EXPECT_TRUE(test::FileExists(day("20240301") + "/Ln1103000.wav"));
  EXPECT_FALSE(test::FileExists(day("20240302")));
  EXPECT_TRUE(test::FileExists(day("20240303") + "/Ln1103000.wav"));
  EXPECT_EQ(result.bytesFreed, 20000u);
}

TEST_F(RetentionTest, WithoutTheDatabaseFilesGoAndRowsStay) {
  Store("20240101", "Ln1103000.wav", Recording('I'));
  AddRow("Ln1", "20240101", "10:30:00");
  UseDb(false);
  Pass(30, 100);
  EXPECT_FALSE(test::FileExists(day("20240101")));
  EXPECT_EQ(Rows().size(), 1u);

  // In use but missing: the file goes all the same.
  Store("20240102", "Ln1103000.wav", Recording('I'));
  fs::remove(dir_ / "db/Records.mdb");
  UseDb(true);
  Pass(30, 100);
  EXPECT_FALSE(test::FileExists(day("20240102")));
}

// Records when the size step asks for the disk, and ends the run after `passes` passes.
class CountingDisk : public DiskSpace {
 public:
  CountingDisk(Clock& clock, std::stop_source& stop, size_t passes)
      : clock_(clock), stop_(stop), passes_(passes) {}
  uint64_t TotalBytes(const std::string&) override {
    at.push_back(clock_.Monotonic());
    if (at.size() == passes_) stop_.request_stop();
    return 0;
  }
  std::vector<std::chrono::steady_clock::time_point> at;

 private:
  Clock& clock_;
  std::stop_source& stop_;
  size_t passes_;
};

TEST_F(RetentionTest, TheFirstPassComesMinutesAfterStartThenEveryTwentyHours) {
  std::stop_source stop;
  CountingDisk disk(clock_, stop, 3);
  const auto start = clock_.Monotonic();
  DeleteFileTh retention({0, 50, recFolder()}, RetentionContext{cache_, locks(), disk, clock_, {}});
  retention.Run(stop.get_token());
  ASSERT_EQ(disk.at.size(), 3u);
  using std::chrono::hours, std::chrono::minutes;
  EXPECT_EQ(disk.at[0] - start, minutes(3));
  EXPECT_EQ(disk.at[1] - start, minutes(3) + hours(20));
  EXPECT_EQ(disk.at[2] - start, minutes(3) + hours(40));
}

TEST_F(RetentionTest, StopEndsTheThreadFromItsWait) {
  Store("20240101", "Ln1103000.wav", Recording('I'));
  DeleteFileTh retention({30, 100, recFolder()},
                         RetentionContext{cache_, locks(), disk_, SystemClock(), {}});
  retention.Start();
  retention.Stop();  // the destructor joins: a wait of minutes must not hold it
  EXPECT_TRUE(test::FileExists(day("20240101") + "/Ln1103000.wav"));
}

}  // namespace
}  // namespace sn::manager
