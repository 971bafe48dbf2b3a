#pragma once
#include <string>

#include "common/protocol/wire_records.h"

namespace sn::server {

// One stored call as the console names it (line text and start as the call list shows
// them), turned into its rows' key in "calls" and the name of its file in the store.
struct StoredCallKey {
  std::string line;     // CO, as sent
  std::string rowDate;  // DATE "yyyymmdd"
  std::string rowTime;  // TIME "hh:mm:ss"
  // The day folder and the file name in it, made only through the store's own naming;
  // both empty when the key cannot name a file: a date or time position that is no digit,
  // or a stored name that holds "..".
  std::string dayFolder;
  std::string fileName;

  bool NamesFile() const { return !fileName.empty(); }
};

// "i", "n", "r": dateTime "dd.mm.yyyy hh mm ss".
StoredCallKey KeyOfRecord(const RecordKey& key);
// "m": date "dd.mm.yyyy" and time "hh?mm?ss" (any separators).
StoredCallKey KeyOfDateAndTime(const std::string& line, const std::string& date,
                               const std::string& time);

}  // namespace sn::server
