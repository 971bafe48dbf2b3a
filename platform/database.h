#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace sn {

// The system's databases ("Records.mdb", "Language.mdb") are SQLite files under their old
// names. Values reach SQL only as bound parameters; SQL text is fixed by the program.

// Every failure: the operation, the file and SQLite's own message.
class DatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// SQL text that the compiler sees whole: Exec takes only this, so no outside input can become
// part of schema text.
struct FixedSql {
  consteval FixedSql(const char* sql) : text(sql) {}  // NOLINT: implicit from a literal
  const char* text;
};

class Statement;

class Database {
 public:
  // Opens an existing database for reading and writing; a missing file is an error and is
  // never created. Journal in WAL mode, waits up to 5000 ms for another writer.
  static Database Open(const std::string& path);
  // Opens an existing database for reading only (queries that must never change a row).
  // Waits up to 5000 ms for a writer's lock; the journal mode stays as the writers set it.
  // The connection takes none of SQLite's own locks, which a large query would take in every
  // column call: it must be used by one thread at a time.
  static Database OpenReadOnly(const std::string& path);
  // Creates a new, empty database; fails when the file exists. Only the installation uses it.
  static Database Create(const std::string& path);

  Database(Database&& other) noexcept;
  Database& operator=(Database&& other) noexcept;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  ~Database();

  void Exec(FixedSql sql);
  // One statement; text after it (a second statement) is refused.
  Statement Prepare(std::string_view sql);

  void Begin();  // BEGIN IMMEDIATE: takes the write lock at once, so a writer never deadlocks
  // BEGIN DEFERRED: every statement until the end reads the one snapshot its first read took,
  // and no write lock is asked for, so writers go on beside it (WAL).
  void BeginRead();
  void Commit();
  void Rollback();

  const std::string& path() const { return path_; }

 private:
  Database(std::string path, sqlite3* db) : path_(std::move(path)), db_(db) {}
  static Database OpenFlags(const std::string& path);
  static Database Connect(const std::string& path, int flags);
  void Close() noexcept;
  [[noreturn]] void Fail(const char* what) const;

  std::string path_;
  sqlite3* db_ = nullptr;
};

// A prepared statement. Parameter and column indexes are SQLite's: parameters from 1,
// columns from 0.
class Statement {
 public:
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  Statement& BindText(int index, std::string_view text);  // an empty text stays text, not NULL
  Statement& BindInt64(int index, int64_t value);
  Statement& BindNull(int index);

  // True when a row is ready to be read; false when the statement has finished.
  bool Step();
  // Runs a statement that returns no rows.
  void Run();

  int ColumnCount() const;
  std::string ColumnName(int column) const;
  std::string ColumnText(int column) const;  // NULL reads as the empty text
  // The same without a copy, valid until the next Step or Reset.
  std::string_view ColumnView(int column) const;
  int64_t ColumnInt64(int column) const;
  bool ColumnIsNull(int column) const;

  // Ready to run again, with its parameters cleared.
  void Reset();

 private:
  friend class Database;
  Statement(sqlite3_stmt* stmt, std::string path) : stmt_(stmt), path_(std::move(path)) {}
  [[noreturn]] void Fail(const char* what) const;
  void CheckBind(int rc, const char* what) const;

  sqlite3_stmt* stmt_ = nullptr;
  std::string path_;
};

// Rolls back on scope exit unless committed. A read transaction holds one snapshot.
class Transaction {
 public:
  enum class Kind { kWrite, kRead };
  explicit Transaction(Database& db, Kind kind = Kind::kWrite) : db_(db) {
    kind == Kind::kRead ? db_.BeginRead() : db_.Begin();
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();
  void Commit();

 private:
  Database& db_;
  bool done_ = false;
};

}  // namespace sn
