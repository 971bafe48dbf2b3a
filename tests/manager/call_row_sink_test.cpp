#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "manager/call_rows.h"
#include "platform/clock.h"
#include "support/call_rows.h"
#include "support/temp_dir.h"

namespace sn::manager {
namespace {

CallRow Row(const std::string& co, const std::string& time) {
  CallRow row;
  row.co = co;
  row.date = "20240305";
  row.time = time;
  row.length = "00:00:05";
  return row;
}

// A calls database in a temporary folder and the sink the workers share.
class CallRowSinkTest : public ::testing::Test {
 protected:
  CallRowSinkTest() : log(root.path(), SystemClock()), sink(log) {
    Database db = Database::Create(DbPath());
    CreateCallsTable(db);
  }
  std::string DbPath() const { return root / kCallsDatabaseName; }
  std::vector<CallRow> Rows() const { return test::AllCallRows(DbPath()); }
  std::string Log() const {
    const std::string path = root / kManagerLogName;
    return test::FileExists(path) ? test::ReadWholeFile(path) : std::string();
  }

  test::TempDir root;
  ManagerLog log;
  SqliteCallRowSink sink;
};

// Workers entering their rows at once: every recording's rows are in, next to each other, and
// a recording the database refuses (here a trigger refuses the line "bad") loses its rows
// whole while the recordings written with it in one transaction keep theirs.
TEST_F(CallRowSinkTest, RecordingsOfSeveralWorkersAreEnteredWholeOrNotAtAll) {
  {
    Database db = Database::Open(DbPath());
    db.Exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON calls WHEN NEW.CO = 'bad' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  }
  constexpr int kWorkers = 4, kRecordings = 30;
  std::atomic<int> refused{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&, w] {
      for (int i = 0; i < kRecordings; ++i) {
        const std::string co = "W" + std::to_string(w) + "-" + std::to_string(i);
        // Every fifth recording has a second row the database refuses.
        const bool bad = i % 5 == 0;
        const std::vector<CallRow> rows = {Row(co, "10:00:00"), Row(bad ? "bad" : co, "10:00:01")};
        if (!sink.Insert(root.path(), rows)) ++refused;
      }
    });
  }
  for (auto& t : workers) t.join();

  EXPECT_EQ(refused.load(), kWorkers * kRecordings / 5);
  const auto rows = Rows();
  ASSERT_EQ(rows.size(), 2u * (kWorkers * kRecordings - refused.load()));
  for (size_t i = 0; i < rows.size(); i += 2) {
    EXPECT_EQ(rows[i].co, rows[i + 1].co);
    EXPECT_EQ(rows[i].time, "10:00:00");
    EXPECT_EQ(rows[i + 1].time, "10:00:01");
  }
  EXPECT_NE(Log().find(" Ошибка базы данных: 2 строк(и) W0-0 20240305 10:00:00 не записаны: "),
            std::string::npos);
  EXPECT_TRUE(sink.Contains(root.path(), Row("W3-1", "10:00:01")));
  EXPECT_FALSE(sink.Contains(root.path(), Row("W3-0", "10:00:00")));
}

// Another program (the data server, sqlite3) holding the write lock: the rows wait for it
// within the busy time-out and are then entered.
TEST_F(CallRowSinkTest, RowsWaitForAnotherWriterOfTheDatabase) {
  ASSERT_TRUE(sink.Insert(root.path(), {Row("first", "10:00:00")}));  // the connection is open
  Database other = Database::Open(DbPath());
  other.Begin();
  std::atomic<bool> entered{false};
  std::thread worker([&] { entered = sink.Insert(root.path(), {Row("second", "10:00:01")}); });
  // SQLite's busy wait runs on the real clock: the other writer holds on for a while.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(entered.load());
  other.Commit();
  worker.join();
  EXPECT_TRUE(entered.load());
  EXPECT_EQ(Rows().size(), 2u);
  EXPECT_EQ(Log(), "");
}

}  // namespace
}  // namespace sn::manager
