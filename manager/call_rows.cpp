#include "manager/call_rows.h"

#include "common/recording/store_path.h"
#include "common/text/date_time_text.h"
#include "common/text/outside_text.h"
#include "common/text/seconds_to_time_text.h"

namespace sn::manager {
namespace {

// "hhmmss" -> "hh:mm:ss"; another text is kept as it is.
std::string RowTimeText(const std::string& hhmmss) {
  if (hhmmss.size() != 6) return hhmmss;
  return hhmmss.substr(0, 2) + ":" + hhmmss.substr(2, 2) + ":" + hhmmss.substr(4, 2);
}

CallRow BaseRow(const StoredCall& c) {
  CallRow row;
  row.co = BlankControlCharacters(c.lineName);
  row.number = BlankControlCharacters(c.number);
  row.callerId = BlankControlCharacters(c.callerId);
  return row;
}

// "dd.mm.yyyy" + "hhmmss" -> broken-down time; false when they are not such texts.
bool ParseStart(const std::string& date, const std::string& hhmmss, LocalDateTime& t) {
  if (DayFolderName(date).empty() || hhmmss.size() != 6) return false;
  for (char ch : hhmmss)
    if (ch < '0' || ch > '9') return false;
  t.day = std::stoi(date.substr(0, 2));
  t.month = std::stoi(date.substr(3, 2));
  t.year = std::stoi(date.substr(6, 4));
  t.hour = std::stoi(hhmmss.substr(0, 2));
  t.minute = std::stoi(hhmmss.substr(2, 2));
  t.second = std::stoi(hhmmss.substr(4, 2));
  return true;
}

// Calendar step by whole seconds, without time-zone rules.
LocalDateTime PlusSeconds(LocalDateTime t, int seconds) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int s = t.hour * 3600 + t.minute * 60 + t.second + seconds;
  while (s >= 86400) {
    s -= 86400;
    const bool leap = (t.year % 4 == 0 && t.year % 100 != 0) || t.year % 400 == 0;
    const int days = kDays[t.month - 1] + (t.month == 2 && leap ? 1 : 0);
    if (++t.day > days) {
      t.day = 1;
      if (++t.month > 12) {
        t.month = 1;
        ++t.year;
      }
    }
  }
  t.hour = s / 3600;
  t.minute = s % 3600 / 60;
  t.second = s % 60;
  return t;
}

}  // namespace

std::string RowLengthText(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  if (seconds > INT32_MAX) seconds = INT32_MAX;
  return SecondsToTimeText(static_cast<int32_t>(seconds), ":");
}

std::vector<CallRow> RowsOfWholeRecording(const StoredCall& c) {
  std::vector<CallRow> rows;
  CallRow first = BaseRow(c);
  first.date = DayFolderName(c.date);
  first.time = RowTimeText(c.storedTime);
  first.length = RowLengthText(c.durationSeconds);
  first.iext = kCallFirstRow;
  if (c.extensions.size() < 2) {
    for (const auto& e : c.extensions) first.ext += BlankControlCharacters(e);
    rows.push_back(first);
    return rows;
  }
  first.ext = BlankControlCharacters(c.extensions[0]);

  if (c.numberMode == 3 && c.legs.size() == c.extensions.size()) {
    for (size_t m = 0; m < c.legs.size(); ++m) {
      const CallLeg& leg = c.legs[m];
      CallRow row = BaseRow(c);
      const int64_t audio = leg.size > 44 ? static_cast<int64_t>(leg.size - 44) : 0;
      row.length = RowLengthText(audio / c.byteRate);
      row.ext = BlankControlCharacters(c.extensions[m]);
      if (m == 0) {
        // The first leg starts with the recording: its row names the stored file.
        row.date = first.date;
        row.time = first.time;
        row.iext = kCallFirstRow;
      } else {
        row.date = DayFolderName(leg.start.substr(0, 10));
        row.time = leg.start.size() >= 19 ? leg.start.substr(11, 8) : std::string();
        row.iext = kCallFurtherLeg;
      }
      rows.push_back(row);
    }
    return rows;
  }

  rows.push_back(first);
  LocalDateTime t;
  const bool timed = ParseStart(c.date, c.storedTime, t);
  for (size_t k = 1; k < c.extensions.size(); ++k) {
    CallRow row = BaseRow(c);
    if (timed) {
      const LocalDateTime at = PlusSeconds(t, static_cast<int>(k));
      row.date = DayFolderName(DateText(at));
      row.time = TimeText(at);
    } else {
      row.date = first.date;
      row.time = first.time;
    }
    row.length = "00:00:00";
    row.ext = BlankControlCharacters(c.extensions[k]);
    row.iext = kCallFurtherLeg;
    rows.push_back(row);
  }
  return rows;
}

CallRow RowOfPart(const std::string& lineName, const std::string& date,
                  const std::string& storedTime, int64_t durationSeconds,
                  const std::string& extension, bool firstPart, const std::string& number,
                  const std::string& callerId) {
  CallRow row;
  row.co = BlankControlCharacters(lineName);
  row.date = DayFolderName(date);
  row.time = RowTimeText(storedTime);
  row.length = RowLengthText(durationSeconds);
  row.ext = BlankControlCharacters(extension);
  row.iext = firstPart ? kCallFirstRow : kCallLaterPart;
  row.number = BlankControlCharacters(number);
  row.callerId = BlankControlCharacters(callerId);
  return row;
}

namespace {

void Run(Statement& statement) {
  statement.Reset();
  statement.Run();
}

std::string DatabasePath(const std::string& dbFolder) {
  std::string path = dbFolder;
  if (!path.empty() && path.back() != '/') path += '/';
  return path + kCallsDatabaseName;
}

}  // namespace

SqliteCallRowSink::Connection& SqliteCallRowSink::ConnectionTo(const std::string& path) {
  // A folder no longer in the settings gives up its connection.
  if (connection_ && connection_->db.path() != path) connection_.reset();
  if (!connection_) connection_ = std::make_unique<Connection>(Database::Open(path));
  return *connection_;
}

void SqliteCallRowSink::EndTurn(const std::vector<Request*>& batch) {
  {
    std::lock_guard lock(mu_);
    for (Request* r : batch) r->done = true;
    writing_ = false;
  }
  turnCv_.notify_all();
}

void SqliteCallRowSink::Write(const std::vector<Request*>& batch) {
  try {
    Connection& c = ConnectionTo(batch.front()->path);
    Transaction tx(c.db);
    for (Request* r : batch) {
      Run(c.savepoint);
      try {
        for (const CallRow& row : *r->rows) c.table.Insert(row);
      } catch (const std::exception& e) {
        r->error = e.what();
        Run(c.rollback);
      }
      Run(c.release);
    }
    tx.Commit();
  } catch (const std::exception& e) {
    // Nothing of the batch is in: every recording of it is tried again.
    for (Request* r : batch)
      if (r->error.empty()) r->error = e.what();
    connection_.reset();
  }
}

bool SqliteCallRowSink::Insert(const std::string& dbFolder, const std::vector<CallRow>& rows) {
  if (rows.empty()) return true;
  Request request;
  request.path = DatabasePath(dbFolder);
  request.rows = &rows;
  std::vector<Request*> batch;
  {
    std::unique_lock lock(mu_);
    queue_.push_back(&request);
    turnCv_.wait(lock, [&] { return request.done || !writing_; });
    if (!request.done) {
      // Not written by another meanwhile: this worker writes for every recording queued for
      // the same database.
      writing_ = true;
      for (auto it = queue_.begin(); it != queue_.end();) {
        if ((*it)->path == request.path) {
          batch.push_back(*it);
          it = queue_.erase(it);
        } else {
          ++it;
        }
      }
    }
  }
  if (!batch.empty()) {
    Write(batch);
    EndTurn(batch);
  }
  if (request.error.empty()) return true;
  log_.Write(" Ошибка базы данных: " + std::to_string(rows.size()) + " строк(и) " +
             BlankControlCharacters(rows.front().co) + " " + rows.front().date + " " +
             rows.front().time + " не записаны: " + BlankControlCharacters(request.error));
  return false;
}

bool SqliteCallRowSink::Contains(const std::string& dbFolder, const CallRow& row) {
  {
    std::unique_lock lock(mu_);
    turnCv_.wait(lock, [this] { return !writing_; });
    writing_ = true;
  }
  bool found = false;
  try {
    Connection& c = ConnectionTo(DatabasePath(dbFolder));
    Statement q = c.db.Prepare(
        "SELECT 1 FROM calls WHERE CO = ? AND DATE = ? AND TIME = ? AND LENGTH = ? AND "
        "EXT = ? AND IEXT = ? AND NUMBER = ? LIMIT 1");
    q.BindText(1, row.co).BindText(2, row.date).BindText(3, row.time).BindText(4, row.length);
    q.BindText(5, row.ext).BindInt64(6, row.iext).BindText(7, row.number);
    found = q.Step();
  } catch (const std::exception&) {
    connection_.reset();
  }
  EndTurn({});
  return found;
}

}  // namespace sn::manager
