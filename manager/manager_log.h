#pragma once
#include <string>

#include "platform/clock.h"

namespace sn::manager {

// "SNManager.log" in the manager folder: UTF-8 lines, LF ends. Writers append whole lines;
// an open that fails is retried 20 times 10 ms apart, then the line is dropped.
constexpr const char* kManagerLogName = "SNManager.log";
constexpr int kManagerLogAttempts = 20;

class ManagerLog {
 public:
  ManagerLog(const std::string& managerDir, Clock& clock)
      : path_(managerDir + "/" + kManagerLogName), clock_(clock) {}
  virtual ~ManagerLog() = default;

  // Appends the text as it stands (the caller's own stamp and line feed).
  virtual void WriteLog(const std::string& text);
  // Appends "dd.mm.yyyy hh:mm:ss" + message + "\n"; messages start with their own blank, as
  // the system's messages do (" Ошибка ...").
  void Write(const std::string& message);

  const std::string& path() const { return path_; }
  Clock& clock() const { return clock_; }

 private:
  std::string path_;
  Clock& clock_;
};

}  // namespace sn::manager
