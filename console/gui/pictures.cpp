#include "console/gui/pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace sn::console::gui {

QPixmap LogoPicture(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // A red disc with three sound waves: the recorder listening on the line.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(208, 5, 0));
  p.drawEllipse(QRectF(size * 0.05, size * 0.05, size * 0.9, size * 0.9));
  p.setPen(QPen(Qt::white, size * 0.06, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  const QPointF centre(size * 0.32, size * 0.5);
  for (int i = 1; i <= 3; ++i) {
    const double r = size * 0.11 * i;
    p.drawArc(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), -50 * 16, 100 * 16);
  }
  p.setBrush(Qt::white);
  p.setPen(Qt::NoPen);
  p.drawEllipse(centre, size * 0.05, size * 0.05);
  return pixmap;
}

QPixmap AboutBackground(const QSize& size) {
  QPixmap pixmap(size);
  QPainter p(&pixmap);
  QLinearGradient g(0, 0, 0, size.height());
  g.setColorAt(0, QColor(222, 232, 232));
  g.setColorAt(1, QColor(250, 252, 252));
  p.fillRect(pixmap.rect(), g);
  p.setPen(QPen(QColor(208, 5, 0, 60), 2));
  for (int i = 0; i < 6; ++i)
    p.drawLine(0, size.height() - 20 - i * 6, size.width(), size.height() - 40 - i * 3);
  return pixmap;
}

}  // namespace sn::console::gui

namespace sn::console::gui {

QPixmap RecorderPicture(char family, const QSize& size) {
  QPixmap pixmap(size);
  pixmap.fill(Qt::white);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF body(2, 2, size.width() - 4, size.height() - 4);
  QLinearGradient g(0, 0, size.width(), 0);
  g.setColorAt(0, QColor(236, 240, 244));
  g.setColorAt(1, QColor(214, 222, 230));
  p.setPen(QPen(QColor(127, 157, 185), 1));
  p.setBrush(g);
  p.drawRoundedRect(body, 6, 6);
  const int lines = family == 'A' ? 30 : family == 'B' ? 4 : 8;
  // One jack per line down the right edge, level with the grid's 20-pixel rows.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(208, 5, 0, 90));
  for (int i = 0; i < lines && 20 * i + 10 < size.height(); ++i)
    p.drawEllipse(QPointF(size.width() - 12, 20 * i + 10), 3, 3);
  p.setPen(QColor(208, 5, 0, 70));
  QFont f = p.font();
  f.setBold(true);
  f.setPointSize(18);
  p.setFont(f);
  p.drawText(QRectF(0, size.height() - 40, size.width() - 20, 36),
             Qt::AlignRight | Qt::AlignVCenter, QString("V") + QChar(family));
  return pixmap;
}

}  // namespace sn::console::gui
