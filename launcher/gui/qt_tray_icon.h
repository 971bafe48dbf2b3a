#pragma once
#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

#include "launcher/launcher_tray.h"
#include "launcher/tray_icon.h"

namespace sn::launcher {

// The icon as the desktop shows it: QSystemTrayIcon with the tip "SNService" and its menu.
class QtTrayIcon : public TrayIcon {
 public:
  QtTrayIcon();

  // Routes the menu, its items and a double click on the icon to `tray`.
  void Bind(LauncherTray& tray);

  bool Add() override;
  void Remove() override;
  void SetExitEnabled(bool enabled) override;

 private:
  QSystemTrayIcon icon_;
  QMenu menu_;
  QAction* open_;
  QAction* exit_;
};

// The launcher's icon, drawn here: a round blue badge with a white "S".
QIcon LauncherIcon();

}  // namespace sn::launcher
