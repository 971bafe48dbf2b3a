#include "console/gui/devices/device_panel.h"

#include <algorithm>

#include "console/devices/line_model.h"
#include "console/gui/font_scale.h"
#include "console/gui/gui_text.h"
#include "console/gui/pictures.h"

namespace sn::console::gui {
namespace {

constexpr int kPanelWidth = 242;
constexpr int kReferenceRowHeight = 20;
const char* const kButtonStyle =
    "QPushButton { background: rgb(222,232,232); border: 1px solid "
    "rgb(127,157,185); font-size: 8pt; }";

QLabel* SmallLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  QFont f = label->font();
  f.setPointSize(8);
  label->setFont(f);
  return label;
}

QPushButton* FlatButton(QWidget* parent) {
  auto* button = new QPushButton(parent);
  button->setStyleSheet(kButtonStyle);
  return button;
}

void Colour(QLabel* label, bool good, const QString& text) {
  label->setText(text);
  label->setStyleSheet(good ? "color: rgb(0,128,0);" : "color: rgb(255,0,0);");
}

}  // namespace

DevicePanel::DevicePanel(const std::string& serial, int rowHeight, QWidget* parent)
    : QWidget(parent), serial_(serial) {
  const Family family = FamilyOf(serial);
  va_ = family == Family::kVa;
  // As tall as the recorder's rows, so that stacked panels stay level with them.
  height_ = PanelPitchOf(family) * rowHeight / kReferenceRowHeight;
  picture_ = new QLabel(this);
  serialLabel_ = SmallLabel(this);
  state_ = SmallLabel(this);
  quality_ = new QProgressBar(this);
  quality_->setTextVisible(false);
  quality_->setStyleSheet(
      "QProgressBar { border: 1px solid rgb(127,157,185); background: white; }"
      "QProgressBar::chunk { background: rgb(0,128,0); }");
  qualityLabel_ = SmallLabel(this);
  remove_ = FlatButton(this);
  connect(remove_, &QPushButton::clicked, this, [this] { emit removeClicked(Qs(serial_)); });
  if (va_) {
    syncLabel_ = SmallLabel(this);
    syncValue_ = SmallLabel(this);
    msk1Label_ = SmallLabel(this);
    msk2Label_ = SmallLabel(this);
    msk1Box_ = new QLineEdit(this);
    msk2Box_ = new QLineEdit(this);
    detect_ = FlatButton(this);
    save_ = FlatButton(this);
    connect(detect_, &QPushButton::clicked, this, [this] { emit detectClicked(Qs(serial_)); });
    connect(save_, &QPushButton::clicked, this, [this] { emit saveClicked(Qs(serial_)); });
  }
  Layout();
}

void DevicePanel::Layout() {
  // The page's layout table in the reference font (x 0 here is the table's W - 259), scaled;
  // a control to the right of a caption moves further right when the caption needs it.
  const FontScale scale(serialLabel_->font());
  const int gap = scale.Width(6);
  const int left = scale.Width(15);
  const auto x = [&](int reference, const QLabel* before) {
    return std::max(scale.Width(reference), left + before->sizeHint().width() + gap);
  };
  const auto place = [&](QLabel* label, int lx, int y) {
    label->adjustSize();
    label->move(lx, scale.Height(y));
  };
  const auto button = [&](QPushButton* b, int bx, int y, int w, int h) {
    b->ensurePolished();  // the style sheet's font
    const int text = b->fontMetrics().horizontalAdvance(b->text()) + 2 * gap;
    b->setGeometry(bx, scale.Height(y), std::max(scale.Width(w), text),
                   std::max(scale.Height(h), b->fontMetrics().height() + 4));
  };
  place(serialLabel_, left, 13);
  place(state_, x(142, serialLabel_), 13);
  const int qualityTop = va_ ? 141 : 29;
  place(qualityLabel_, left, qualityTop + 4);
  quality_->setGeometry(x(135, qualityLabel_), scale.Height(qualityTop), scale.Width(85),
                        scale.Height(14));
  button(remove_, scale.Width(14), va_ ? 165 : 52, 100, 20);
  int right = std::max(
      {state_->geometry().right(), quality_->geometry().right(), remove_->geometry().right()});
  if (va_) {
    place(syncLabel_, left, 32);
    place(syncValue_, x(105, syncLabel_), 32);
    place(msk1Label_, left, 52);
    place(msk2Label_, left, 72);
    const int boxLeft = std::max(x(55, msk1Label_), x(55, msk2Label_));
    const int boxWidth =
        std::max(scale.Width(30), msk1Box_->fontMetrics().horizontalAdvance("0000"));
    msk1Box_->setGeometry(boxLeft, scale.Height(50), boxWidth, scale.Height(18));
    msk2Box_->setGeometry(boxLeft, scale.Height(70), boxWidth, scale.Height(18));
    button(detect_, left, 92, 145, 21);
    button(save_, left, 115, 145, 21);
    right = std::max({right, syncValue_->geometry().right(), detect_->geometry().right(),
                      save_->geometry().right()});
  }
  const int pictureWidth = std::max(scale.Width(kPanelWidth), right + gap);
  const QSize pictureSize(pictureWidth, height_ + 1);
  if (picture_->pixmap().isNull() || picture_->size() != pictureSize) {  // drawn once per size
    picture_->setGeometry(QRect(QPoint(0, 0), pictureSize));
    const char letter = serial_.size() > 8 ? serial_[8] : 'B';
    picture_->setPixmap(RecorderPicture(letter, pictureSize));
  }
  setFixedSize(pictureWidth + scale.Width(17), height_);
}

void DevicePanel::Show(const Session& s, const DevicePanelState& state) {
  const bool connected = state.connected;
  const bool synchronised = !va_ || (state.synchronised && !state.signalMissing);
  const bool mayChange = s.MayChangeSettings();
  // Text 23 and the family letter with its six digits.
  serialLabel_->setText(Tx(s, 23) + "  " +
                        Qs(serial_.size() >= 15 ? serial_.substr(7, 8) : serial_));
  Colour(state_, connected, Tx(s, connected ? 25 : 24));
  qualityLabel_->setText(Tx(s, 33));
  const bool qualityOn = connected && synchronised;
  quality_->setValue(qualityOn ? state.quality : 0);
  quality_->setEnabled(qualityOn);
  qualityLabel_->setEnabled(qualityOn);
  remove_->setText(Tx(s, 34));
  remove_->setEnabled(mayChange);
  if (!va_) return Layout();
  syncLabel_->setText(Tx(s, 26));
  Colour(syncValue_, synchronised, Tx(s, synchronised ? 27 : 28));
  syncLabel_->setEnabled(connected);
  syncValue_->setEnabled(connected);
  msk1Label_->setText(Tx(s, 29));
  msk2Label_->setText(Tx(s, 30));
  for (QWidget* w : {static_cast<QWidget*>(msk1Label_), static_cast<QWidget*>(msk2Label_),
                     static_cast<QWidget*>(msk1Box_), static_cast<QWidget*>(msk2Box_)})
    w->setEnabled(connected);
  detect_->setText(Tx(s, 31));
  save_->setText(Tx(s, 32));
  detect_->setEnabled(mayChange && connected && synchronised);
  save_->setEnabled(mayChange && connected);
  Layout();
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
