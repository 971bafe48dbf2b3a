#include "console/gui/device_panel.h"

#include "console/gui/gui_text.h"
#include "console/gui/pictures.h"
#include "console/line_model.h"

namespace sn::console::gui {
namespace {

constexpr int kPanelWidth = 242;
const char* const kButtonStyle =
    "QPushButton { background: rgb(222,232,232); border: 1px solid "
    "rgb(127,157,185); font-size: 8pt; }";

QLabel* SmallLabel(QWidget* parent, int x, int y) {
  auto* label = new QLabel(parent);
  QFont f = label->font();
  f.setPointSize(8);
  label->setFont(f);
  label->move(x, y);
  return label;
}

QPushButton* FlatButton(QWidget* parent, QRect where) {
  auto* button = new QPushButton(parent);
  button->setStyleSheet(kButtonStyle);
  button->setGeometry(where);
  return button;
}

void Colour(QLabel* label, bool good, const QString& text) {
  label->setText(text);
  label->setStyleSheet(good ? "color: rgb(0,128,0);" : "color: rgb(255,0,0);");
  label->adjustSize();
}

}  // namespace

DevicePanel::DevicePanel(const std::string& serial, QWidget* parent)
    : QWidget(parent), serial_(serial) {
  const Family family = FamilyOf(serial);
  va_ = family == Family::kVa;
  const int height = PanelPitchOf(family);
  setFixedSize(kPanelWidth + 17, height);
  picture_ = new QLabel(this);
  picture_->setGeometry(0, 0, kPanelWidth, height + 1);
  const char letter = serial.size() > 8 ? serial[8] : 'B';
  picture_->setPixmap(RecorderPicture(letter, QSize(kPanelWidth, height + 1)));
  // Offsets within the panel follow the page's layout table (left W - 259 is x 0 here).
  serialLabel_ = SmallLabel(this, 15, 13);
  state_ = SmallLabel(this, 142, 13);
  const int qualityTop = va_ ? 141 : 29;
  quality_ = new QProgressBar(this);
  quality_->setGeometry(135, qualityTop, 85, 14);
  quality_->setTextVisible(false);
  quality_->setStyleSheet(
      "QProgressBar { border: 1px solid rgb(127,157,185); background: white; }"
      "QProgressBar::chunk { background: rgb(0,128,0); }");
  qualityLabel_ = SmallLabel(this, 15, qualityTop + 4 - 4);
  remove_ = FlatButton(this, QRect(14, va_ ? 165 : 52, 100, 20));
  connect(remove_, &QPushButton::clicked, this, [this] { emit removeClicked(Qs(serial_)); });
  if (va_) {
    syncLabel_ = SmallLabel(this, 15, 32);
    syncValue_ = SmallLabel(this, 105, 32);
    msk1Label_ = SmallLabel(this, 15, 52);
    msk2Label_ = SmallLabel(this, 15, 72);
    msk1Box_ = new QLineEdit(this);
    msk1Box_->setGeometry(55, 50, 30, 18);
    msk2Box_ = new QLineEdit(this);
    msk2Box_->setGeometry(55, 70, 30, 18);
    detect_ = FlatButton(this, QRect(15, 92, 145, 21));
    save_ = FlatButton(this, QRect(15, 115, 145, 21));
    connect(detect_, &QPushButton::clicked, this, [this] { emit detectClicked(Qs(serial_)); });
    connect(save_, &QPushButton::clicked, this, [this] { emit saveClicked(Qs(serial_)); });
  }
}

void DevicePanel::Show(const Session& s, const DevicePanelState& state) {
  const bool connected = state.connected;
  const bool synchronised = !va_ || (state.synchronised && !state.signalMissing);
  const bool mayChange = s.MayChangeSettings();
  // Text 23 and the family letter with its six digits.
  serialLabel_->setText(Tx(s, 23) + "  " +
                        Qs(serial_.size() >= 15 ? serial_.substr(7, 8) : serial_));
  serialLabel_->adjustSize();
  Colour(state_, connected, Tx(s, connected ? 25 : 24));
  qualityLabel_->setText(Tx(s, 33));
  qualityLabel_->adjustSize();
  const bool qualityOn = connected && synchronised;
  quality_->setValue(qualityOn ? state.quality : 0);
  quality_->setEnabled(qualityOn);
  qualityLabel_->setEnabled(qualityOn);
  remove_->setText(Tx(s, 34));
  remove_->setEnabled(mayChange);
  if (!va_) return;
  syncLabel_->setText(Tx(s, 26));
  syncLabel_->adjustSize();
  Colour(syncValue_, synchronised, Tx(s, synchronised ? 27 : 28));
  syncLabel_->setEnabled(connected);
  syncValue_->setEnabled(connected);
  msk1Label_->setText(Tx(s, 29));
  msk1Label_->adjustSize();
  msk2Label_->setText(Tx(s, 30));
  msk2Label_->adjustSize();
  for (QWidget* w : {static_cast<QWidget*>(msk1Label_), static_cast<QWidget*>(msk2Label_),
                     static_cast<QWidget*>(msk1Box_), static_cast<QWidget*>(msk2Box_)})
    w->setEnabled(connected);
  detect_->setText(Tx(s, 31));
  save_->setText(Tx(s, 32));
  detect_->setEnabled(mayChange && connected && synchronised);
  save_->setEnabled(mayChange && connected);
}

void DevicePanel::ShowPictureOnly() {
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    child->setVisible(child == picture_);
}

void DevicePanel::SetIdleBoxes(const QString& a, const QString& b) {
  if (!va_) return;
  msk1Box_->setText(a);
  msk2Box_->setText(b);
}

}  // namespace sn::console::gui
