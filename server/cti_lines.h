#pragma once
#include <mutex>

#include "server/cti/cti_line_table.h"

namespace sn::server {

// What the CTI line monitor knows of each line, for the logins and the pushes.
struct CtiLines {
  std::timed_mutex lock;  // `LineTableLock`, 5000 ms
  CtiLineTable table;     // under lock
};

}  // namespace sn::server
