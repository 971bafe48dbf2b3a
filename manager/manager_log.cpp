#include "manager/manager_log.h"

#include "common/system/log_file.h"
#include "common/text/date_time_text.h"

namespace sn::manager {

void ManagerLog::WriteLog(const std::string& text) {
  AppendLogLine(path_, text, kManagerLogAttempts, clock_);
}

void ManagerLog::Write(const std::string& message) {
  WriteLog(LogStamp(clock_.Now()) + message + "\n");
}

}  // namespace sn::manager
