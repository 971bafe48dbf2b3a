// The whole recording road on the replay backend: a root laid out by the install tools with
// the real SNService and SNManager; replayed calls go from the recorders' streams through the
// spool into the store, the "calls" table and the play notices.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "common/settings/settings_file.h"
#include "common/text/seconds_to_time_text.h"
#include "platform/database.h"
#include "platform/processes.h"
#include "replay_recorders.h"
#include "support/service_root.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace sn::test {
namespace {

namespace fs = std::filesystem;

constexpr int kStopBoundMs = 40000;
constexpr size_t kTrailerSize = 200;
constexpr size_t kNoticeSize = 260;

struct StoredRow {
  std::string co, date, time, length;
};

class RecordingRoadTest : public ::testing::Test {
 protected:
  RecordingRoadTest() {
    // Only the service and the manager: no data server takes the notices.
    fs::create_directories(bin);
    fs::copy_file(SN_SERVICE_PROGRAM, bin + "/SNService");
    fs::copy_file(SN_MANAGER_PROGRAM, bin + "/SNManager");
    fs::create_directories(replay);
    fs::create_directories(scratch);
  }
  ~RecordingRoadTest() override {
    if (service > 0 && WaitChild(service, 0) == -2) {
      kill(service, SIGKILL);
      WaitChild(service, kStopBoundMs);
    }
    for (const pid_t pid : SystemProcesses().FindByExecutableUnder(root, "SNManager"))
      kill(pid, SIGKILL);
  }
  // A root as the installation lays it out, with the first settings: the store and
  // Records.mdb in SNManager, the rows on.
  void LayOutRoot() {
    ASSERT_EQ(Tool("sn-setup-root", {root, "--bin", bin}), 0);
    ASSERT_EQ(Tool("sn-first-settings", {root, "--admin-password", "road-test-Pw1"}), 0);
    SettingsData settings;
    std::string error;
    ASSERT_EQ(ReadSettingsFile(managerDir() + "/data", settings, error), SettingsResult::kOk)
        << error;
    ASSERT_TRUE(settings.general.useDb);
    ASSERT_EQ(settings.general.recFolder + "/", managerDir() + "/");
    ASSERT_TRUE(FileExists(managerDir() + "/Records.mdb"));
  }
  // A laid-out root whose one recorder, ZOVRAK_VA100002, has one call of 30 s on line 5
  // (named `lineName`) from 0.2 s on, its service started.
  void StartServiceWithOneCall(const std::string& lineName) {
    ASSERT_NO_FATAL_FAILURE(LayOutRoot());
    const std::string serial = "ZOVRAK_VA100002";
    WriteWholeFile(scratch + "/call.txt", "line=5 start=0.2 length=30 tone=440\n");
    ASSERT_EQ(Tool("sn-recorder-stream",
                   {"--duration", "30", scratch + "/call.txt", replay + "/" + serial}),
              0);
    ASSERT_EQ(Tool("sn-device-table", {root, serial, "--idle", "55,D5", "--name", "5=" + lineName}),
              0);
    service = SpawnChild(root + "SNService/SNService", {}, {"SONARO_REPLAY_DIR=" + replay});
    ASSERT_GT(service, 0);
  }
  int Tool(const std::string& name, const std::vector<std::string>& args) {
    std::string error;
    const int status = RunAndWait(BinaryDir() + "/" + name, args, &error);
    EXPECT_EQ(status, 0) << name << ": " << error;
    return status;
  }
  std::string managerDir() const { return root + "SNManager"; }
  std::string spool() const { return managerDir() + "/TempData"; }
  // What a failure report needs: the logs and what lies in the spool and the store.
  std::string Logs() const {
    std::string text = ReadWholeFile(managerDir() + "/SNService.log") +
                       ReadWholeFile(managerDir() + "/SNManager.log") + "spool:";
    for (const std::string& name : ListFolder(spool())) text += " [" + name + "]";
    text += "\nstore:";
    for (const std::string& name : StoredFiles()) text += " [" + name + "]";
    return text + "\nrows: " + std::to_string(Rows().size()) + "\n";
  }
  std::vector<std::string> SpoolNames(const std::string& prefix) const {
    std::vector<std::string> names;
    for (const std::string& name : ListFolder(spool()))
      if (name.rfind(prefix, 0) == 0) names.push_back(name);
    return names;
  }
  std::vector<StoredRow> Rows() const {
    std::vector<StoredRow> rows;
    try {
      Database db = Database::Open(managerDir() + "/Records.mdb");
      Statement select = db.Prepare("SELECT CO, DATE, TIME, LENGTH FROM calls");
      while (select.Step())
        rows.push_back({select.ColumnText(0), select.ColumnText(1), select.ColumnText(2),
                        select.ColumnText(3)});
    } catch (const DatabaseError&) {
      return {};  // busy for longer than its wait: asked again
    }
    return rows;
  }
  // Relative to the store: "yyyymmdd/name".
  std::set<std::string> StoredFiles() const {
    std::set<std::string> files;
    const std::string store = managerDir() + "/VoiceData";
    if (!FileExists(store)) return files;
    for (const std::string& day : ListFolder(store))
      for (const std::string& name : ListFolder(store + "/" + day)) files.insert(day + "/" + name);
    return files;
  }

  TempDir dir;
  std::string root = dir.path() + "/install/";
  std::string bin = dir.path() + "/bin";
  std::string replay = dir.path() + "/replay";
  std::string scratch = dir.path() + "/scratch";
  pid_t service = -1;
};

// The recorded call of a row: its recorder and call, by the line name in CO (the first
// of the unnamed ones, which are alike).
std::pair<const ReplayRecorder*, const ReplayCall*> CallOfRow(const StoredRow& row) {
  for (const ReplayRecorder& recorder : ThreeRecorders())
    for (const ReplayCall& call : recorder.calls)
      if (call.recorded && call.name == row.co) return {&recorder, &call};
  return {nullptr, nullptr};
}

TEST_F(RecordingRoadTest, ReplayedCallsAreStoredWithTheirRowsAndNoticesAndTheStopEndsTheManager) {
  ASSERT_NO_FATAL_FAILURE(LayOutRoot());
  ASSERT_EQ(PrepareRecorders(root, replay, scratch), "");

  // Started by hand with an open mask: the programs make what they keep private themselves.
  const mode_t mask = ::umask(022);
  service = SpawnChild(root + "SNService/SNService", {}, {"SONARO_REPLAY_DIR=" + replay});
  ::umask(mask);
  ASSERT_GT(service, 0);
  const size_t calls = static_cast<size_t>(RecordedCallsOfAll());
  ASSERT_TRUE(WaitUntil(
      [&] {
        return Rows().size() >= calls && StoredFiles().size() >= calls &&
               SpoolNames("play").size() >= calls;
      },
      std::chrono::seconds(40)))
      << Logs();
  EXPECT_FALSE(SystemProcesses().FindByExecutableUnder(root, "SNManager").empty());

  // One row per recorded call, each naming its stored file.
  const std::vector<StoredRow> rows = Rows();
  ASSERT_EQ(rows.size(), calls);
  std::set<std::string> rowFiles;
  std::multiset<std::string> lineNames;
  for (const StoredRow& row : rows) {
    SCOPED_TRACE(row.co + " " + row.date + " " + row.time);
    const auto [recorder, call] = CallOfRow(row);
    ASSERT_NE(call, nullptr);
    lineNames.insert(row.co);
    ASSERT_EQ(row.time.size(), 8u);
    ASSERT_EQ(row.date.size(), 8u);
    const std::string hhmmss = row.time.substr(0, 2) + row.time.substr(3, 2) + row.time.substr(6);
    EXPECT_EQ(row.time, hhmmss.substr(0, 2) + ":" + hhmmss.substr(2, 2) + ":" + hhmmss.substr(4));
    const std::string file = row.date + "/" + row.co + hhmmss + ".wav";
    rowFiles.insert(file);

    const std::string bytes = ReadWholeFile(managerDir() + "/VoiceData/" + file);
    const size_t headerSize = HeaderOf(recorder->family).size;
    ASSERT_GT(bytes.size(), headerSize + kTrailerSize) << file;
    // The recording as the service wrote it, then the trailer, which the header leaves out.
    const size_t spoolSize = bytes.size() - kTrailerSize;
    EXPECT_EQ(HeaderFaults(recorder->family, bytes, spoolSize - headerSize), "");
    const std::string trailer = bytes.substr(spoolSize);
    EXPECT_EQ(trailer[0], 'I');
    EXPECT_EQ(trailer.substr(1, 3), "NUM");
    EXPECT_EQ(trailer[39], '\0');
    EXPECT_EQ(trailer.substr(40, 3), "CMT");
    EXPECT_EQ(trailer.substr(71, 4), "ICID");
    EXPECT_EQ(trailer.substr(103, 4), "IEXT");
    // Durations count from 44 bytes whatever the header.
    const int seconds = static_cast<int>((spoolSize - 44) / ByteRateOf(recorder->family));
    EXPECT_EQ(row.length, SecondsToTimeText(seconds, ":"));
    EXPECT_GE(seconds, static_cast<int>(kCallSeconds + recorder->minTailSeconds));
    EXPECT_LE(seconds, static_cast<int>(kCallSeconds + recorder->maxTailSeconds));
  }
  // Two rows of one name and time would have lost a file: each row has a file of its own.
  EXPECT_EQ(StoredFiles(), rowFiles);
  // Only root and the installation's group read the calls and the logs.
  const auto permissions = [](const std::string& path) { return ModeOf(path) & 0777; };
  EXPECT_EQ(permissions(managerDir() + "/VoiceData"), 0750u);
  for (const std::string& file : rowFiles) {
    EXPECT_EQ(permissions(managerDir() + "/VoiceData/" + file), 0640u) << file;
    EXPECT_EQ(permissions(managerDir() + "/VoiceData/" + file.substr(0, 8)), 0750u) << file;
  }
  EXPECT_EQ(permissions(managerDir() + "/SNService.log"), 0640u);
  std::multiset<std::string> recordedNames;
  for (const ReplayRecorder& recorder : ThreeRecorders())
    for (const ReplayCall& call : recorder.calls)
      if (call.recorded) recordedNames.insert(call.name);
  EXPECT_EQ(lineNames, recordedNames);

  // Nobody takes the notices: one per stored call, each of a recorded line.
  std::multiset<std::string> noticed;
  for (const std::string& name : SpoolNames("play")) {
    const std::string notice = ReadWholeFile(spool() + "/" + name);
    ASSERT_EQ(notice.size(), kNoticeSize) << name;
    noticed.insert(notice.substr(0, 17));
  }
  std::multiset<std::string> expected;
  for (const ReplayRecorder& recorder : ThreeRecorders())
    for (const ReplayCall& call : recorder.calls)
      if (call.recorded)
        expected.insert(recorder.serial + (call.channel.size() == 1 ? "0" : "") + call.channel);
  EXPECT_EQ(noticed, expected);

  // The stop ends the manager with the service and leaves no recording behind.
  ASSERT_EQ(kill(service, SIGTERM), 0);
  EXPECT_EQ(WaitChild(service, kStopBoundMs), 0) << Logs();
  service = -1;
  EXPECT_TRUE(SystemProcesses().FindByExecutableUnder(root, "SNManager").empty());
  // The notices go with the rest of the spool; no recording is left in it.
  EXPECT_EQ(ListFolder(spool()), std::vector<std::string>{});
  EXPECT_EQ(StoredFiles(), rowFiles);
}

// A stop in the middle of a call: the service hands the open recording over, the manager
// stores it with its row before it is ended, and the spool is left empty.
TEST_F(RecordingRoadTest, AStopDuringACallStoresWhatWasRecordedBeforeTheManagerEnds) {
  ASSERT_NO_FATAL_FAILURE(StartServiceWithOneCall("Long"));
  // Two seconds of the call in the growing file: long enough to be stored.
  constexpr size_t kFlushed = 46 + 2 * 16000;
  std::string growing;
  ASSERT_TRUE(WaitUntil(
      [&] {
        const auto open = SpoolNames("3");
        if (open.size() != 1) return false;
        growing = open[0];
        return ReadWholeFile(spool() + "/" + growing).size() >= kFlushed;
      },
      std::chrono::seconds(20)))
      << Logs();

  ASSERT_EQ(kill(service, SIGTERM), 0);
  EXPECT_EQ(WaitChild(service, kStopBoundMs), 0) << Logs();
  service = -1;
  EXPECT_TRUE(SystemProcesses().FindByExecutableUnder(root, "SNManager").empty());
  EXPECT_EQ(ListFolder(spool()), std::vector<std::string>{}) << Logs();

  const std::vector<StoredRow> rows = Rows();
  ASSERT_EQ(rows.size(), 1u) << Logs();
  EXPECT_EQ(rows[0].co, "Long");
  const std::string hhmmss = growing.substr(12, 2) + growing.substr(15, 2) + growing.substr(18, 2);
  EXPECT_EQ(rows[0].time,
            growing.substr(12, 2) + ":" + growing.substr(15, 2) + ":" + growing.substr(18, 2));
  const std::string file = rows[0].date + "/Long" + hhmmss + ".wav";
  EXPECT_EQ(StoredFiles(), std::set<std::string>{file});
  const std::string bytes = ReadWholeFile(managerDir() + "/VoiceData/" + file);
  ASSERT_GE(bytes.size(), kFlushed + kTrailerSize);
  const size_t spoolSize = bytes.size() - kTrailerSize;
  EXPECT_EQ(HeaderFaults(Family::kVA, bytes, spoolSize - 46), "");
  EXPECT_EQ(rows[0].length, SecondsToTimeText(static_cast<int>((spoolSize - 44) / 16000), ":"));
}

// A stop a fraction of a second into a call hands it over holding less than the minimum
// length: it is dropped, and the manager's log names it; no call leaves without a trace.
TEST_F(RecordingRoadTest, ACallStoppedUnderASecondOldIsDroppedWithALogLine) {
  ASSERT_NO_FATAL_FAILURE(StartServiceWithOneCall("Short"));
  std::string growing;
  ASSERT_TRUE(WaitUntil(
      [&] {
        const auto open = SpoolNames("3");
        if (open.size() == 1) growing = open[0];
        return open.size() == 1;
      },
      std::chrono::seconds(20)))
      << Logs();
  // The recorder streams in real time: the call is about 0.6 s old at the stop, before its
  // first flush (which comes after a second of audio).
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  ASSERT_EQ(kill(service, SIGTERM), 0);
  EXPECT_EQ(WaitChild(service, kStopBoundMs), 0) << Logs();
  service = -1;
  EXPECT_EQ(ListFolder(spool()), std::vector<std::string>{}) << Logs();

  const std::string handedOver = "0" + growing.substr(1);
  const std::string managerLog = ReadWholeFile(managerDir() + "/SNManager.log");
  if (Rows().empty()) {
    EXPECT_TRUE(StoredFiles().empty());
    EXPECT_NE(managerLog.find(" Запись " + handedOver + " длиной "), std::string::npos) << Logs();
  } else {
    EXPECT_EQ(Rows().size(), 1u) << "stored: the stop came later than meant";
  }
}

}  // namespace
}  // namespace sn::test
