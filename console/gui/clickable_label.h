#pragma once
#include <QLabel>

namespace sn::console::gui {

// A label that reports presses, for the navigation column and the links of the about box.
class ClickableLabel : public QLabel {
  Q_OBJECT
 public:
  explicit ClickableLabel(const QString& text = {}, QWidget* parent = nullptr);

 signals:
  void pressed(Qt::MouseButton button);
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace sn::console::gui
