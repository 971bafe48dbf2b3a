#include "launcher/gui/qt_tray_icon.h"

#include <QPainter>
#include <QPixmap>

#include "launcher/launcher_texts.h"

namespace sn::launcher {

QIcon LauncherIcon() {
  QIcon icon;
  for (int size : {16, 22, 32, 48, 64}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x1F, 0x5F, 0xAF));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(0.5, 0.5, size - 1.0, size - 1.0));
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(size * 2 / 3);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("S"));
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

QtTrayIcon::QtTrayIcon()
    : open_(menu_.addAction(QString::fromUtf8(kOpenItemText))),
      exit_(menu_.addAction(QString::fromUtf8(kExitItemText))) {
  icon_.setIcon(LauncherIcon());
  icon_.setToolTip(QString::fromUtf8(kTrayTipText));
  icon_.setContextMenu(&menu_);
}

void QtTrayIcon::Bind(LauncherTray& tray) {
  QObject::connect(&menu_, &QMenu::aboutToShow, [&tray] { tray.OnMenuAboutToShow(); });
  QObject::connect(open_, &QAction::triggered, [&tray] { tray.OnOpenConsole(); });
  QObject::connect(exit_, &QAction::triggered, [&tray] { tray.OnExit(); });
  QObject::connect(&icon_, &QSystemTrayIcon::activated,
                   [&tray](QSystemTrayIcon::ActivationReason reason) {
                     if (reason == QSystemTrayIcon::DoubleClick) tray.OnOpenConsole();
                   });
}

bool QtTrayIcon::Add() {
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
  icon_.show();
  return icon_.isVisible();
}

void QtTrayIcon::Remove() {
  icon_.hide();
}

void QtTrayIcon::SetExitEnabled(bool enabled) {
  exit_->setEnabled(enabled);
}

}  // namespace sn::launcher
