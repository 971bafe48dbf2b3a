#include "manager/spool_fields.h"

#include "common/recording/store_path.h"

namespace sn::manager {

std::optional<SpoolFields> TakeSpoolFields(const std::string& name) {
  if (name.size() <= 41 || name.find('/') != std::string::npos || name.front() == '.')
    return std::nullopt;
  SpoolFields f;
  f.date = name.substr(1, 10);
  f.dayName = DayFolderName(f.date);
  if (f.dayName.empty()) return std::nullopt;
  f.time = name.substr(12, 8);
  f.serial = name.substr(21, 15);
  f.channel = name.substr(39, 2);
  if (f.channel[1] == '.') f.channel = std::string("0") + f.channel[0];
  return f;
}

}  // namespace sn::manager
