#pragma once

namespace sn::launcher {

// The notification-area icon with its menu ("Открыть ", "Выход"), as the launcher drives it.
class TrayIcon {
 public:
  virtual ~TrayIcon() = default;
  // One attempt to put the icon up; false when the desktop has no notification area now.
  virtual bool Add() = 0;
  virtual void Remove() = 0;
  virtual void SetExitEnabled(bool enabled) = 0;
};

}  // namespace sn::launcher
