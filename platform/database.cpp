#include "platform/database.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace sn {

namespace {

constexpr int kBusyTimeoutMs = 5000;

std::string Message(const char* what, const std::string& path, const char* detail) {
  return std::string(what) + " (" + path + "): " + (detail ? detail : "unknown error");
}

// Nothing here reads SQLite's memory figures, and keeping them costs a global lock on every
// allocation. Must come before SQLite's first use; later it is refused and changes nothing.
void TurnOffMemoryStatistics() {
  static const bool done = [] {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return true;
  }();
  (void)done;
}

}  // namespace

// ---- Database ----

Database Database::Connect(const std::string& path, int flags) {
  TurnOffMemoryStatistics();
  sqlite3* raw = nullptr;
  // Never SQLITE_OPEN_CREATE: a missing file must show as an error, not as a new database.
  const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
  if (rc != SQLITE_OK) {
    const std::string detail = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
    sqlite3_close(raw);
    throw DatabaseError(Message("cannot open database", path, detail.c_str()));
  }
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, kBusyTimeoutMs);
  return Database(path, raw);
}

Database Database::OpenFlags(const std::string& path) {
  Database db = Connect(path, SQLITE_OPEN_READWRITE);
  // SQLite quietly falls back to reading only when the file is write-protected.
  if (sqlite3_db_readonly(db.db_, "main") == 1)
    throw DatabaseError(Message("cannot open database for writing", path, "the file is read-only"));
  // The first statement also tells whether the file is a database at all.
  Statement mode = db.Prepare("PRAGMA journal_mode=WAL");
  if (!mode.Step() || mode.ColumnText(0) != "wal")
    throw DatabaseError(Message("cannot switch to WAL journal", path, "journal mode unchanged"));
  return db;
}

Database Database::Open(const std::string& path) {
  return OpenFlags(path);
}

Database Database::OpenReadOnly(const std::string& path) {
  Database db = Connect(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
  // Opening is lazy: read the schema now, so a file that is no database fails here.
  Statement probe = db.Prepare("SELECT count(*) FROM sqlite_schema");
  probe.Step();
  return db;
}

Database Database::Create(const std::string& path) {
  // O_EXCL: an existing file, whatever it holds, is never taken over.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) throw DatabaseError(Message("cannot create database", path, std::strerror(errno)));
  ::close(fd);
  try {
    return OpenFlags(path);  // an empty file is an empty database
  } catch (...) {
    ::unlink(path.c_str());
    throw;
  }
}

Database::Database(Database&& other) noexcept
    : path_(std::move(other.path_)), db_(std::exchange(other.db_, nullptr)) {}

Database& Database::operator=(Database&& other) noexcept {
  if (this != &other) {
    Close();
    path_ = std::move(other.path_);
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

Database::~Database() {
  Close();
}

void Database::Close() noexcept {
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

void Database::Fail(const char* what) const {
  throw DatabaseError(Message(what, path_, db_ ? sqlite3_errmsg(db_) : "database is closed"));
}

void Database::Exec(FixedSql sql) {
  if (!db_) Fail("cannot run SQL");
  char* error = nullptr;
  if (sqlite3_exec(db_, sql.text, nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string detail = error ? error : sqlite3_errmsg(db_);
    sqlite3_free(error);
    throw DatabaseError(Message("cannot run SQL", path_, detail.c_str()));
  }
}

Statement Database::Prepare(std::string_view sql) {
  if (!db_) Fail("cannot prepare SQL");
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, &tail) != SQLITE_OK)
    Fail("cannot prepare SQL");
  Statement result(stmt, path_);
  if (stmt == nullptr) throw DatabaseError(Message("cannot prepare SQL", path_, "no statement"));
  const char* end = sql.data() + sql.size();
  for (; tail && tail < end; ++tail) {
    if (*tail != ' ' && *tail != '\n' && *tail != '\t' && *tail != '\r' && *tail != ';')
      throw DatabaseError(Message("cannot prepare SQL", path_, "more than one statement"));
  }
  return result;
}

void Database::Begin() {
  Exec("BEGIN IMMEDIATE");
}
void Database::BeginRead() {
  Exec("BEGIN DEFERRED");
}
void Database::Commit() {
  Exec("COMMIT");
}
void Database::Rollback() {
  Exec("ROLLBACK");
}

// ---- Statement ----

Statement::Statement(Statement&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)), path_(std::move(other.path_)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(stmt_);
    stmt_ = std::exchange(other.stmt_, nullptr);
    path_ = std::move(other.path_);
  }
  return *this;
}

Statement::~Statement() {
  sqlite3_finalize(stmt_);
}

void Statement::Fail(const char* what) const {
  throw DatabaseError(Message(what, path_, sqlite3_errmsg(sqlite3_db_handle(stmt_))));
}

void Statement::CheckBind(int rc, const char* what) const {
  if (rc != SQLITE_OK) Fail(what);
}

Statement& Statement::BindText(int index, std::string_view text) {
  // A null pointer would bind NULL; an empty text must stay an empty text.
  const char* data = text.data() ? text.data() : "";
  CheckBind(sqlite3_bind_text64(stmt_, index, data, text.size(), SQLITE_TRANSIENT, SQLITE_UTF8),
            "cannot bind a text parameter");
  return *this;
}

Statement& Statement::BindInt64(int index, int64_t value) {
  CheckBind(sqlite3_bind_int64(stmt_, index, value), "cannot bind an integer parameter");
  return *this;
}

Statement& Statement::BindNull(int index) {
  CheckBind(sqlite3_bind_null(stmt_, index), "cannot bind a NULL parameter");
  return *this;
}

bool Statement::Step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  Fail("SQL statement failed");
}

void Statement::Run() {
  while (Step()) {
  }
}

int Statement::ColumnCount() const {
  return sqlite3_column_count(stmt_);
}

std::string Statement::ColumnName(int column) const {
  const char* name = sqlite3_column_name(stmt_, column);
  return name ? name : "";
}

std::string Statement::ColumnText(int column) const {
  return std::string(ColumnView(column));
}

std::string_view Statement::ColumnView(int column) const {
  const auto* text = sqlite3_column_text(stmt_, column);
  if (!text) return {};
  return std::string_view(reinterpret_cast<const char*>(text),
                          static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
}

int64_t Statement::ColumnInt64(int column) const {
  return sqlite3_column_int64(stmt_, column);
}

bool Statement::ColumnIsNull(int column) const {
  return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

void Statement::Reset() {
  sqlite3_reset(stmt_);  // its code repeats the last step's error, which Step already reported
  sqlite3_clear_bindings(stmt_);
}

// ---- Transaction ----

Transaction::~Transaction() {
  if (done_) return;
  try {
    db_.Rollback();
  } catch (const DatabaseError&) {
    // Nothing to undo when the transaction already ended with an error.
  }
}

void Transaction::Commit() {
  db_.Commit();
  done_ = true;
}

}  // namespace sn
