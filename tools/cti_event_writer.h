#pragma once
#include <array>
#include <optional>
#include <string>

namespace sn::tools {

// The kinds of event file the outside CTI connector writes; the name begins with the kind.
// "cal"/"del": party, call id, calling number, called number; "changedat": party, old call
// id, new call id; "sta": status, read and discarded by the readers.
bool IsCtiEventKind(const std::string& kind);

// The 200 bytes of an event file: four fields of 50 bytes, each the 1251 text of a field
// padded with blanks and cut to 50.
std::string CtiEventFileBytes(const std::array<std::string, 4>& fields);

// Writes one event file into `folder` named kind + `suffix` (a unique suffix when empty),
// never over an existing file; the file is closed once written whole, as the readers expect.
// Returns its full path, or nullopt with `error` set.
std::optional<std::string> WriteCtiEventFile(const std::string& folder, const std::string& kind,
                                             const std::array<std::string, 4>& fields,
                                             const std::string& suffix, std::string* error);

}  // namespace sn::tools
