#pragma once
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>
#include <string>

#include "console/session/session.h"

namespace sn::console::gui {

// One recorder's panel beside its rows of the line grid: picture, serial, state, quality and
// remove; a VA panel adds synchronisation and the idle-pattern boxes with learn and save.
// Its height is the recorder's rows, so panels stacked without gaps stay level with them.
class DevicePanel : public QWidget {
  Q_OBJECT
 public:
  // `rowHeight`: the line grid's row pitch, of which the panel spans the recorder's rows.
  DevicePanel(const std::string& serial, int rowHeight, QWidget* parent = nullptr);

  const std::string& serial() const { return serial_; }
  void Show(const Session& session, const DevicePanelState& state);
  // Only the picture: the empty page's placeholder.
  void ShowPictureOnly();
  // The learned pattern into the boxes.
  void SetIdleBoxes(const QString& a, const QString& b);
  QString idleA() const { return msk1Box_ ? msk1Box_->text() : QString(); }
  QString idleB() const { return msk2Box_ ? msk2Box_->text() : QString(); }

  QPushButton* removeButton() const { return remove_; }
  QPushButton* detectButton() const { return detect_; }
  QPushButton* saveButton() const { return save_; }
  QLineEdit* msk1Box() const { return msk1Box_; }
  QLineEdit* msk2Box() const { return msk2Box_; }

 signals:
  void removeClicked(const QString& serial);
  void detectClicked(const QString& serial);
  void saveClicked(const QString& serial);

 private:
  // Places the controls for their texts in the panel's font.
  void Layout();

  std::string serial_;
  int height_ = 0;
  bool va_ = false;
  QLabel* picture_ = nullptr;
  QLabel* serialLabel_ = nullptr;
  QLabel* state_ = nullptr;
  QLabel* qualityLabel_ = nullptr;
  QProgressBar* quality_ = nullptr;
  QPushButton* remove_ = nullptr;
  QLabel* syncLabel_ = nullptr;
  QLabel* syncValue_ = nullptr;
  QLabel* msk1Label_ = nullptr;
  QLabel* msk2Label_ = nullptr;
  QLineEdit* msk1Box_ = nullptr;
  QLineEdit* msk2Box_ = nullptr;
  QPushButton* detect_ = nullptr;
  QPushButton* save_ = nullptr;
};

}  // namespace sn::console::gui
