/*
 * Shows the uninstaller as three stacked pages and runs the removal on a worker thread. The
 * buttons lead to OnNext and OnBack, which ask flow_ for an action and change the page, header and
 * buttons to match. StartRemoval starts the worker, which touches no widget itself: it posts the
 * gauge values and the outcome to the GUI thread as queued calls. FinishRemoval takes the outcome
 * there and unlocks the window. Between those two, removing_ makes closeEvent refuse to close.
 */
#include "uninstall/gui/uninstall_wizard.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include "uninstall/uninstall_texts.h"

namespace sn::uninstall {
namespace {

QString Text(const char* utf8) {
  return QString::fromUtf8(utf8);
}

// A child widget lets its parent's background show unless autoFillBackground is on, so the palette
// colour alone would not be painted. The object is really a QFrame, which the constructor relies
// on when it casts one back to set a frame shape.
QWidget* WhitePanel(QWidget* parent) {
  auto* panel = new QFrame(parent);
  panel->setAutoFillBackground(true);
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, Qt::white);
  panel->setPalette(palette);
  return panel;
}

}  // namespace

// A QPixmap needs the application object, so call this only after that exists. The letter is
// centred in the same 40 by 40 square that bounds the circle.
QPixmap UninstallLogo() {
  QPixmap pixmap(154, 57);
  pixmap.fill(Qt::white);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x1F, 0x5F, 0xAF));
  p.drawEllipse(QRectF(6, 8, 40, 40));
  QFont font = p.font();
  font.setBold(true);
  font.setPixelSize(26);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRect(6, 8, 40, 40), Qt::AlignCenter, QStringLiteral("S"));
  p.setPen(QColor(0x1F, 0x5F, 0xAF));
  font.setPixelSize(22);
  p.setFont(font);
  p.drawText(QRect(52, 8, 100, 40), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Sonaro"));
  return pixmap;
}

UninstallWizard::UninstallWizard(Removal removal, QWidget* parent)
    : QWidget(parent), removal_(std::move(removal)) {
  setWindowTitle(Text(kCaptionText));
  setFixedSize(496, 361);
  // The window keeps its fixed size: a compact font lets the texts fit it.
  QFont compact = font();
  compact.setPointSize(8);
  setFont(compact);

  auto* banner = WhitePanel(this);
  banner->setFixedHeight(58);
  auto* logo = new QLabel(banner);
  logo->setPixmap(UninstallLogo());
  logo->setFixedSize(154, 57);
  header_ = new QLabel(Text(kCaptionText), banner);
  QFont bold = header_->font();
  bold.setBold(true);
  header_->setFont(bold);
  auto* bannerLayout = new QHBoxLayout(banner);
  bannerLayout->setContentsMargins(0, 0, 8, 0);
  bannerLayout->addWidget(logo);
  bannerLayout->addWidget(header_, 1);

  // The order of the addWidget calls on pages_ fixes the page numbers: intro 0, components 1,
  // progress 2. OnNext, OnBack and StartRemoval select pages by these numbers.
  pages_ = new QStackedWidget(this);
  auto* intro = new QWidget;
  auto* introLayout = new QVBoxLayout(intro);
  // The intro's two lines read as one text, wrapped to the page.
  auto* introText = new QLabel(Text(kIntroLine1Text) + " " + Text(kIntroLine2Text));
  introText->setWordWrap(true);
  introLayout->addWidget(introText);
  introLayout->addStretch();
  pages_->addWidget(intro);

  auto* components = new QWidget;
  auto* componentsLayout = new QVBoxLayout(components);
  componentsLayout->setContentsMargins(8, 8, 8, 8);
  componentsLayout->addWidget(new QLabel(Text(kComponentsText)));
  // The prompt stands above the frame, so the console's long box text fits the fixed width.
  auto* choose = new QHBoxLayout;
  choose->setSpacing(4);
  choose->addWidget(new QLabel(Text(kChooseLine1Text)));
  choose->addWidget(new QLabel(Text(kChooseLine2Text)));
  choose->addStretch();
  componentsLayout->addLayout(choose);
  auto* frame = static_cast<QFrame*>(WhitePanel(components));
  frame->setFrameShape(QFrame::Box);
  auto* boxes = new QVBoxLayout(frame);
  boxes->setContentsMargins(6, 6, 4, 6);
  server_ = new QCheckBox(Text(kServerBoxText), frame);
  console_ = new QCheckBox(Text(kConsoleBoxText), frame);
  boxes->addWidget(server_);
  boxes->addWidget(console_);
  boxes->addStretch();
  componentsLayout->addWidget(frame, 1);
  pages_->addWidget(components);

  auto* progress = new QWidget;
  auto* progressLayout = new QVBoxLayout(progress);
  gauge_ = new QProgressBar(progress);
  gauge_->setRange(0, 100);
  gauge_->setValue(0);
  gauge_->setFixedSize(353, 25);
  progressLayout->addStretch();
  progressLayout->addWidget(gauge_, 0, Qt::AlignHCenter);
  progressLayout->addStretch();
  pages_->addWidget(progress);

  back_ = new QPushButton(Text(kBackText), this);
  next_ = new QPushButton(Text(kNextText), this);
  cancel_ = new QPushButton(Text(kCancelText), this);
  // The intro comes first, so there is nothing to go back to until OnNext shows the components.
  back_->hide();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(back_);
  buttons->addWidget(next_);
  buttons->addSpacing(12);
  buttons->addWidget(cancel_);

  auto* rule = new QFrame(this);
  rule->setFrameShape(QFrame::HLine);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(banner);
  layout->addWidget(pages_, 1);
  layout->addWidget(rule);
  auto* bottom = new QHBoxLayout;
  bottom->setContentsMargins(8, 4, 8, 10);
  bottom->addLayout(buttons);
  layout->addLayout(bottom);

  connect(next_, &QPushButton::clicked, this, [this] { OnNext(); });
  connect(back_, &QPushButton::clicked, this, [this] { OnBack(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { close(); });
}

// Destroying a std::thread that is still joinable ends the program, so the worker is joined here
// if FinishRemoval has not done it.
UninstallWizard::~UninstallWizard() {
  if (worker_.joinable()) worker_.join();
}

// Cancel ends up here too, since its handler calls close(), so this one test covers it and the
// window's own close button.
void UninstallWizard::closeEvent(QCloseEvent* event) {
  if (removing_) {
    event->ignore();
  } else {
    event->accept();
  }
}

void UninstallWizard::OnNext() {
  // The flow is told whether at least one box is ticked, and its answer decides what happens. Only
  // kRemove starts a removal.
  switch (flow_.Next(server_->isChecked() || console_->isChecked())) {
    case WizardFlow::Action::kShowComponents:
      pages_->setCurrentIndex(1);
      back_->show();
      header_->setText(Text(kComponentsHeaderText));
      break;
    case WizardFlow::Action::kRemove:
      StartRemoval();
      break;
    case WizardFlow::Action::kClose:
      close();
      break;
    case WizardFlow::Action::kShowIntro:
    case WizardFlow::Action::kNone:
      break;
  }
}

void UninstallWizard::OnBack() {
  if (flow_.Back() != WizardFlow::Action::kShowIntro) return;
  pages_->setCurrentIndex(0);
  back_->hide();
  header_->setText(Text(kCaptionText));
}

void UninstallWizard::StartRemoval() {
  pages_->setCurrentIndex(2);
  back_->setEnabled(false);
  next_->setEnabled(false);
  cancel_->setEnabled(false);
  header_->setText(Text(kRemovingHeaderText));
  // Set before the thread starts, so no close can come in between. This flag is read and written
  // on the GUI thread only, so a plain bool is enough.
  removing_ = true;
  // The boxes are read here, on the GUI thread, and the worker gets a copy of the choice.
  const ComponentChoice choice{server_->isChecked(), console_->isChecked()};
  // The service's stop may take a while: the window keeps answering meanwhile.
  worker_ = std::thread([this, choice] {
    RemovalOutcome outcome = removal_(choice, [this](int value) {
      // The removal calls this from the worker, so the value is copied and queued for the GUI
      // thread.
      QMetaObject::invokeMethod(
          this, [this, value] { gauge_->setValue(value); }, Qt::QueuedConnection);
    });
    // Posted once the removal has returned, so it arrives after the gauge values that the same
    // thread queued earlier.
    QMetaObject::invokeMethod(
        this, [this, outcome = std::move(outcome)]() mutable { FinishRemoval(std::move(outcome)); },
        Qt::QueuedConnection);
  });
}

void UninstallWizard::FinishRemoval(RemovalOutcome outcome) {
  // Posting this call was the worker's last act, so the join waits only briefly. It also leaves
  // nothing for the destructor to join.
  if (worker_.joinable()) worker_.join();
  outcome_ = std::move(outcome);
  // From here on closeEvent accepts again, so the window can be closed.
  removing_ = false;
  done_ = true;
  // The plan's own values stop short of 100: a server-only removal ends at 50, one with the
  // console at 90.
  gauge_->setValue(100);
  gauge_->hide();
  header_->setText(Text(kRemovedHeaderText));
  next_->setText(Text(kFinishText));
  next_->setEnabled(true);
  cancel_->setEnabled(true);
  back_->hide();
}

}  // namespace sn::uninstall
