#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "platform/database.h"

namespace sn {

// The table "calls" of "Records.mdb": one row per stored call, leg or part. Texts are UTF-8
// (SQLite keeps TEXT as UTF-8); the two flags are integers.

// The database file in the folder `dbFolder` of the settings.
inline constexpr const char* kCallsDatabaseName = "Records.mdb";

// The ten columns in the table's own order.
inline constexpr std::array<const char*, 10> kCallsColumns = {
    "CO", "DATE", "TIME", "LENGTH", "EXT", "IEXT", "NUMBER", "CALLERID", "COMMENT", "NOTAUTODEL"};

// IEXT values.
inline constexpr int64_t kCallFirstRow = 0;    // the call's first or only row
inline constexpr int64_t kCallLaterPart = 1;   // a later part of a split recording
inline constexpr int64_t kCallFurtherLeg = 2;  // a further leg of a transferred call stored whole

struct CallRow {
  std::string co;      // the line's name, trimmed, as the device table gives it
  std::string date;    // "yyyymmdd"
  std::string time;    // "hh:mm:ss"
  std::string length;  // "hh:mm:ss", hours may take more than two digits
  std::string ext;     // extension; empty when there is none
  int64_t iext = kCallFirstRow;
  std::string number;         // the other party; empty when unknown
  std::string callerId;       // empty when unknown
  std::string comment = " ";  // one blank as written
  int64_t notAutoDel = 0;     // 1: kept from automatic deletion

  bool operator==(const CallRow&) const = default;
};

// Creates "calls" and its index by date when they are missing (the installation's step).
void CreateCallsTable(Database& db);

// Reads the ten columns starting at `firstColumn` of the statement's current row, in table order.
CallRow ReadCallRow(const Statement& row, int firstColumn = 0);
// The same into `into`, whose texts keep their storage: a walk over many rows allocates once.
void ReadCallRow(const Statement& row, CallRow& into, int firstColumn = 0);

// Inserts rows with one prepared statement; every value is a bound parameter.
class CallsTable {
 public:
  explicit CallsTable(Database& db);
  void Insert(const CallRow& row);

 private:
  Statement insert_;
};

}  // namespace sn
