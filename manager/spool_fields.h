#pragma once
#include <optional>
#include <string>

namespace sn::manager {

// The fields the processor takes from a finished recording's spool name (1-based positions):
// 2-11 start date, 13-20 start time "hh mm ss", 22-36 serial, 40-41 channel.
struct SpoolFields {
  std::string date;     // "dd.mm.yyyy"
  std::string dayName;  // "yyyymmdd"
  std::string time;     // "hh mm ss"
  std::string serial;
  std::string channel;  // "5." already turned into "05"
};

// nullopt for a name of 41 characters or fewer, a name holding a path separator, or one whose
// date is not "dd.mm.yyyy" (its day folder could not be named).
std::optional<SpoolFields> TakeSpoolFields(const std::string& spoolName);

}  // namespace sn::manager
