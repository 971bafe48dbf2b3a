#include "console/gui/playback/player_window.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

#include "console/gui/gui_text.h"

namespace sn::console::gui {
namespace {

constexpr int kTickMillis = 1000;

struct ButtonLook {
  const char* name;
  QStyle::StandardPixmap icon;
};

// In the media player's order; pictures, no texts.
constexpr ButtonLook kLooks[PlayerWindow::kButtonCount] = {
    {"PlayButton", QStyle::SP_MediaPlay},         {"PauseButton", QStyle::SP_MediaPause},
    {"StopButton", QStyle::SP_MediaStop},         {"NextButton", QStyle::SP_MediaSkipForward},
    {"PrevButton", QStyle::SP_MediaSkipBackward}, {"StepButton", QStyle::SP_MediaSeekForward},
    {"BackButton", QStyle::SP_MediaSeekBackward},
};

}  // namespace

PlayerWindow::PlayerWindow(std::unique_ptr<AudioOut> out, QWidget* parent)
    : TextedDialog("PlayerWindow", "SNConsole", -1, parent),
      out_(std::move(out)),
      media_(std::make_unique<RecordingPlayer>(*out_)) {
  setPalette(QPalette(QColor(0xF0, 0xF0, 0xF0)));  // button face
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(1, 0, 2, 1);
  column->setSpacing(2);
  bar_ = new QSlider(Qt::Horizontal);
  bar_->setObjectName("TrackBar1");
  bar_->setRange(0, 0);
  column->addWidget(bar_);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(7, 0, 0, 0);
  row->setSpacing(0);
  for (int i = 0; i < kButtonCount; ++i) {
    auto* b = new QPushButton;
    b->setObjectName(kLooks[i].name);
    b->setIcon(style()->standardIcon(kLooks[i].icon));
    b->setFixedSize(28, 28);
    b->setFocusPolicy(Qt::NoFocus);
    const auto which = static_cast<Button>(i);
    connect(b, &QPushButton::clicked, this, [this, which] { Press(which); });
    buttons_[i] = b;
    row->addWidget(b);
  }
  row->addStretch(1);
  time_ = new QLabel("00:00");
  time_->setObjectName("Label1");
  QFont bold = time_->font();
  bold.setBold(true);
  time_->setFont(bold);
  row->addWidget(time_);
  column->addLayout(row);
  resize(251, 54);
  setFixedHeight(sizeHint().height());

  timer_.setInterval(kTickMillis);
  connect(&timer_, &QTimer::timeout, this, &PlayerWindow::Tick);
  connect(bar_, &QSlider::valueChanged, this, [this] {
    if (!trackChangeArmed_) return;
    SeekAtBarX(bar_->mapFromGlobal(QCursor::pos()).x());
  });
}

PlayerWindow::~PlayerWindow() {
  media_.reset();  // before the device it plays on
}

void PlayerWindow::MoveBarQuietly(int value) {
  trackChangeArmed_ = false;
  bar_->setValue(value);
  trackChangeArmed_ = true;
}

void PlayerWindow::ShowTime() {
  time_->setText(Qs(PlayTimeText((media_->PositionMs() + 100) / 1000)));
}

void PlayerWindow::PlayRecording(DecodedRecording media, QWidget* over) {
  time_->setText("00:00");
  timer_.stop();
  media_->Load(std::move(media));
  trackChangeArmed_ = false;
  bar_->setMaximum(
      static_cast<int>(std::min<int64_t>(media_->LengthMs(), std::numeric_limits<int>::max())));
  bar_->setValue(0);
  trackChangeArmed_ = true;
  media_->Play();
  timer_.start();
  if (over != nullptr && !isVisible()) move(over->geometry().center() - rect().center());
  show();
  raise();
}

void PlayerWindow::CloseMedia() {
  timer_.stop();
  media_->Close();
}

void PlayerWindow::done(int result) {
  CloseMedia();
  TextedDialog::done(result);
}

void PlayerWindow::Press(Button button) {
  switch (button) {
    case Button::kPlay:
      timer_.start();
      media_->Play();
      break;
    case Button::kPause:
      media_->Pause();
      break;
    case Button::kStop:
      media_->Stop();
      media_->Seek(0);
      MoveBarQuietly(0);
      timer_.stop();
      time_->setText("00:00");
      break;
    case Button::kNext:
      media_->Next();
      break;
    case Button::kPrev:
      media_->Prev();
      break;
    case Button::kStep:
      media_->Step();
      break;
    case Button::kBack:
      media_->Back();
      break;
  }
}

void PlayerWindow::Tick() {
  if (media_->deviceFailed()) {  // nothing will play: say so instead of a still clock
    timer_.stop();
    emit noAudioOutput();
    return;
  }
  MoveBarQuietly(static_cast<int>(media_->PositionMs()));
  ShowTime();
  if (bar_->value() >= bar_->maximum()) {
    MoveBarQuietly(0);
    timer_.stop();
  }
}

void PlayerWindow::SeekAtBarX(int x) {
  timer_.stop();
  // Whole milliseconds per pixel first, as the bar has always measured it.
  const int64_t perPixel = bar_->maximum() / std::max(1, bar_->width() - 4);
  const int to = static_cast<int>(std::clamp<int64_t>(perPixel * (x - 4), 0, bar_->maximum()));
  MoveBarQuietly(to);
  media_->Seek(to);
  ShowTime();
  media_->Play();
  timer_.start();
}

}  // namespace sn::console::gui
