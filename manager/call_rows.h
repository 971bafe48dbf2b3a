#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/recording/calls_schema.h"
#include "manager/manager_log.h"

namespace sn::manager {

// One leg of a transferred call stored whole: its start "dd.mm.yyyy hh:mm:ss" and its size as
// a part file would have it (44 + its audio bytes).
struct CallLeg {
  std::string start;
  uint64_t size = 0;
};

// What the rows of one stored recording are made of. Texts are UTF-8.
struct StoredCall {
  std::string lineName;    // trimmed, as the device table gives it (the row's CO)
  std::string date;        // "dd.mm.yyyy" of the stored start
  std::string storedTime;  // "hhmmss" of the stored file's name
  int64_t durationSeconds = 0;
  std::vector<std::string> extensions;
  std::string number;
  std::string callerId;
  int numberMode = 0;
  std::vector<CallLeg> legs;  // numberMode 3 with 2 or more extensions; may be empty
  int byteRate = 8000;
};

// "hh:mm:ss" of a duration (hours may take more digits).
std::string RowLengthText(int64_t seconds);

// The rows of a recording stored whole: one row; with 2 or more extensions in numberMode 3 one
// row per leg (IEXT 0, then 2); in numberMode 1 (and in numberMode 3 without legs) a first row
// for the first extension and, one second apart, a zero-length row per further extension
// (IEXT 2). The first row's DATE and TIME are those of the stored file.
std::vector<CallRow> RowsOfWholeRecording(const StoredCall& call);

// The row of one stored part of a split recording: IEXT 0 for the first part, 1 for the others.
CallRow RowOfPart(const std::string& lineName, const std::string& date,
                  const std::string& storedTime, int64_t durationSeconds,
                  const std::string& extension, bool firstPart, const std::string& number,
                  const std::string& callerId);

// Where the rows go.
class CallRowSink {
 public:
  virtual ~CallRowSink() = default;
  // False when the rows could not be written; the reason has been logged.
  virtual bool Insert(const std::string& dbFolder, const std::vector<CallRow>& rows) = 0;
  // True when a row equal to `row` in its first seven columns is in the table; false when it
  // is not or the table cannot be read. Used only when an earlier try may have entered it.
  virtual bool Contains(const std::string& dbFolder, const CallRow& row) = 0;
};

// "Records.mdb" in dbFolder (never created). The workers share one connection, kept open with
// its insert prepared, and one of them at a time writes: the rows of the recordings that queue
// meanwhile go together in its next short transaction, each recording's rows in a savepoint of
// their own, so that a recording's rows are entered whole or not at all and one that is refused
// does not hold back the others. Insert returns only once its rows are committed. A worker
// waiting here is woken when the commit before it is done, instead of backing off in SQLite's
// busy handler as separate connections would; only another program's hold on the database is
// waited for there (its busy time-out). A connection that failed is closed; a database that
// cannot be reached or refuses the rows is logged.
class SqliteCallRowSink : public CallRowSink {
 public:
  explicit SqliteCallRowSink(ManagerLog& log) : log_(log) {}
  bool Insert(const std::string& dbFolder, const std::vector<CallRow>& rows) override;
  bool Contains(const std::string& dbFolder, const CallRow& row) override;

 private:
  struct Connection {
    explicit Connection(Database opened)
        : db(std::move(opened)),
          table(db),
          savepoint(db.Prepare("SAVEPOINT recording")),
          release(db.Prepare("RELEASE recording")),
          rollback(db.Prepare("ROLLBACK TO recording")) {}
    Database db;
    CallsTable table;  // prepared on db, finalized before it
    // Each recording's rows are kept apart in its batch; prepared once, as they run for every
    // recording.
    Statement savepoint, release, rollback;
  };
  // One recording's rows, waiting on the stack of its worker until they are written.
  struct Request {
    std::string path;
    const std::vector<CallRow>* rows = nullptr;
    bool done = false;
    std::string error;  // empty when entered
  };
  // The open connection to `path`, opened when there is none or it is another file's; only
  // the one writer uses it.
  Connection& ConnectionTo(const std::string& path);
  // Enters the rows of `batch` (all of one database) in one transaction; sets each error.
  void Write(const std::vector<Request*>& batch);
  // Marks `batch` written and gives up the connection.
  void EndTurn(const std::vector<Request*>& batch);

  ManagerLog& log_;
  std::mutex mu_;  // guards the queue and the turn
  std::condition_variable turnCv_;
  bool writing_ = false;        // someone has the connection
  std::deque<Request*> queue_;  // rows not yet taken by a writer
  std::unique_ptr<Connection> connection_;
};

}  // namespace sn::manager
