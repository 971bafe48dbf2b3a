#include "console/gui/devices/devices_page.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "common/protocol/call_requests.h"
#include "console/devices/line_model.h"
#include "console/gui/composed_key_editing.h"
#include "console/gui/font_scale.h"
#include "console/gui/gui_text.h"
#include "console/gui/pictures.h"
#include "console/gui/push_on_gui.h"

namespace sn::console::gui {
namespace {

constexpr int kColumns = 6;
constexpr int kRowHeight = 20;
constexpr int kHeaderHeight = 31;
constexpr int kEmptyRows = 4;
const QColor kRecordingFill(170, 235, 170);
const QColor kGreyText(109, 109, 109);
// The empty page's placeholder: a VB picture without a recorder.
const std::string kPlaceholder = "00000000B";

bool Has(const std::vector<int>& list, int value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

DevicesPage::DevicesPage(Session& session, DevicesPageEnvironment environment, QWidget* parent)
    : ConsolePage(parent), s_(session), env_(std::move(environment)) {
  runner_ = new RequestRunner(this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  scroll_->setStyleSheet("QScrollArea { background: white; border: none; }");
  outer->addWidget(scroll_);

  auto* content = new QWidget;
  content->setObjectName("devicesContent");
  content->setStyleSheet("#devicesContent { background: white; }");
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  grid_ = new ComposedKeyEditing<QTableWidget>(0, 6, content);
  grid_->setObjectName("Conf");
  grid_->verticalHeader()->hide();
  // The header is a strip of its own above the scrolled rows and panels, so it stays in
  // view; the grid's hidden header still keeps the widths, the strip follows them.
  grid_->horizontalHeader()->hide();
  grid_->horizontalHeader()->setStretchLastSection(true);
  grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid_->setFrameShape(QFrame::NoFrame);
  grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
  row->addWidget(grid_, 1, Qt::AlignTop);
  header_ = new QHeaderView(Qt::Horizontal, this);
  header_->setObjectName("ConfHeader");
  header_->setModel(grid_->model());
  header_->setSectionsClickable(false);
  // Both stretch their last section over the same width; the others follow each other.
  header_->setStretchLastSection(true);
  connect(grid_->horizontalHeader(), &QHeaderView::sectionResized, header_,
          [this](int c, int, int size) {
            if (c < kColumns - 1) header_->resizeSection(c, size);
          });
  connect(header_, &QHeaderView::sectionResized, grid_, [this](int c, int, int size) {
    if (c < kColumns - 1) grid_->setColumnWidth(c, size);
  });
  connect(scroll_->horizontalScrollBar(), &QScrollBar::valueChanged, header_,
          &QHeaderView::setOffset);
  grid_->installEventFilter(this);

  panelColumn_ = new QWidget(content);
  panelLayout_ = new QVBoxLayout(panelColumn_);
  panelLayout_->setContentsMargins(0, 0, 0, 0);
  panelLayout_->setSpacing(0);
  panelLayout_->addStretch(1);
  row->addWidget(panelColumn_, 0, Qt::AlignTop);
  scroll_->setWidget(content);
  ApplySizes();

  connect(grid_, &QTableWidget::itemChanged, this, &DevicesPage::OnItemChanged);
  connect(grid_, &QTableWidget::cellClicked, this, [this](int r, int c) {
    if (c == 0) ToggleListen(r);
  });
  Redraw();
}

DevicesPage::~DevicesPage() = default;

void DevicesPage::ShowSession(const Session&) {
  ApplySizes();
  Redraw();
}

void DevicesPage::ApplyTexts(const Session&) {
  Redraw();
  ApplySizes();  // after the headers took the language's texts
}

void DevicesPage::ApplySizes() {
  const FontScale scale(grid_->font());
  const int rowHeight = scale.Height(kRowHeight);
  if (rowHeight != rowHeight_) {
    rowHeight_ = rowHeight;
    // Panels span their rows: those of the old pitch are made again by the next redraw.
    for (DevicePanel* p : panels_) delete p;
    panels_.clear();
  }
  grid_->verticalHeader()->setDefaultSectionSize(rowHeight_);
  grid_->verticalHeader()->setMinimumSectionSize(rowHeight_);
  header_->setFixedHeight(scale.Height(kHeaderHeight));
  static constexpr int kWidths[6] = {65, 106, 47, 33, 52, 134};
  const std::vector<int> widths = FitColumns(grid_, header_, kWidths, kColumns,
                                             {{Tx(s_, 17), Tx(s_, 18)},
                                              {},
                                              {"00"},
                                              {Tx(s_, 19), Tx(s_, 20)},
                                              {"0000"},
                                              {QString(20, '0')}});
  int sum = 0;
  for (int w : widths) sum += w;
  grid_->setMinimumWidth(std::max(scale.Width(449), sum));
  layout()->setContentsMargins(0, header_->height(), 0, 0);
  PlaceHeader();
}

void DevicesPage::PlaceHeader() {
  header_->setGeometry(0, 0, std::min(grid_->width(), width()), header_->height());
  header_->raise();
}

bool DevicesPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grid_ && event->type() == QEvent::Resize) PlaceHeader();
  return ConsolePage::eventFilter(watched, event);
}

void DevicesPage::resizeEvent(QResizeEvent* event) {
  ConsolePage::resizeEvent(event);
  PlaceHeader();
}

std::vector<DevicePanel*> DevicesPage::panels() const {
  return panels_;
}

int DevicesPage::runningRequests() const {
  return runner_->running();
}

DevicePanel* DevicesPage::PanelOf(const std::string& serial) const {
  for (DevicePanel* p : panels_)
    if (p->serial() == serial) return p;
  return nullptr;
}

void DevicesPage::Redraw() {
  redrawing_ = true;
  for (int c = 0; c < 6; ++c) {
    auto* header = new QTableWidgetItem(Tx(s_, 10 + c));
    QFont f = header->font();
    f.setPointSize(8);
    header->setFont(f);
    grid_->setHorizontalHeaderItem(c, header);
  }
  const int rows = s_.hasLines ? static_cast<int>(s_.lineSerials.size()) : kEmptyRows;
  grid_->setRowCount(rows);
  for (int r = 0; r < rows; ++r) RedrawRow(r);
  grid_->setFixedHeight(rows * rowHeight_);

  // Panels follow the session's recorders in order; the empty page shows the VB picture.
  std::vector<std::string> wanted;
  for (const DevicePanelState& state : s_.devicePanels) wanted.push_back(state.serial);
  if (wanted.empty() && !s_.hasLines) wanted.push_back(kPlaceholder);
  for (auto it = panels_.begin(); it != panels_.end();) {
    if (std::find(wanted.begin(), wanted.end(), (*it)->serial()) == wanted.end()) {
      delete *it;
      it = panels_.erase(it);
    } else {
      ++it;
    }
  }
  std::vector<DevicePanel*> ordered;
  for (const std::string& serial : wanted) {
    DevicePanel* panel = PanelOf(serial);
    if (panel == nullptr) {
      panel = new DevicePanel(serial, rowHeight_, panelColumn_);
      if (serial == kPlaceholder) panel->ShowPictureOnly();
      connect(panel, &DevicePanel::removeClicked, this, &DevicesPage::OnRemove);
      connect(panel, &DevicePanel::detectClicked, this, &DevicesPage::OnDetect);
      connect(panel, &DevicePanel::saveClicked, this, &DevicesPage::OnSave);
      for (const DevicePanelState& state : s_.devicePanels)
        if (state.serial == serial) panel->SetIdleBoxes(Qs(state.idleA), Qs(state.idleB));
    }
    ordered.push_back(panel);
  }
  panels_ = ordered;
  for (DevicePanel* panel : panels_) panelLayout_->removeWidget(panel);
  for (size_t i = 0; i < panels_.size(); ++i)
    panelLayout_->insertWidget(static_cast<int>(i), panels_[i]);
  for (DevicePanel* panel : panels_) {
    for (const DevicePanelState& state : s_.devicePanels)
      if (state.serial == panel->serial()) panel->Show(s_, state);
    panel->show();
  }
  redrawing_ = false;
}

void DevicesPage::RedrawRow(int r) {
  const bool real = s_.hasLines && r < static_cast<int>(s_.lineRows.size()) &&
                    r < static_cast<int>(s_.lineSerials.size());
  const bool wasRedrawing = redrawing_;
  redrawing_ = true;
  const bool connected = real && Has(s_.connectedLines, r);
  const bool recording = real && Has(s_.recordingLines, r);
  const bool vb = real && FamilyOf(s_.lineSerials[r]) == Family::kVb;
  const int mode = real && r < static_cast<int>(s_.lineDialModes.size()) ? s_.lineDialModes[r] : 0;
  QString cells[6];
  if (real) {
    const LineRow& line = s_.lineRows[r];
    cells[0] = Tx(s_, s_.listenRow == r ? 17 : 18);
    cells[1] = Qs(line.name);
    cells[2] = QString::number(line.port);
    cells[3] = vb ? Tx(s_, mode == 2 ? 20 : 19) : QString();
    cells[4] = Qs(line.extension);
    cells[5] = Qs(line.numberText);
  }
  for (int c = 0; c < 6; ++c) {
    QTableWidgetItem* item = grid_->item(r, c);
    if (item == nullptr) {
      item = new QTableWidgetItem;
      grid_->setItem(r, c, item);
    }
    item->setText(cells[c]);
    item->setForeground(connected ? QColor(Qt::black) : kGreyText);
    item->setBackground(recording && c != 0 ? kRecordingFill : QColor(Qt::white));
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const bool editable = real && s_.MayChangeSettings() && (c == 1 || (c == 3 && vb));
    if (editable) flags |= Qt::ItemIsEditable;
    item->setFlags(flags);
  }
  redrawing_ = wasRedrawing;
}

void DevicesPage::OnItemChanged(QTableWidgetItem* item) {
  if (redrawing_ || !s_.hasLines) return;
  const int r = item->row();
  if (r < 0 || r >= static_cast<int>(s_.lineRows.size())) return;
  if (item->column() == 1) {
    const std::string old = s_.lineRows[r].name;
    const std::string typed = item->text().trimmed().toStdString();
    if (typed == old) return RedrawRow(r);
    s_.lineRows[r].name = typed;
    const std::optional<RenameLinesRequest> request = RenameRequestOf(s_);
    if (!request) {  // a name another line has: the old one comes back, nothing is sent
      s_.lineRows[r].name = old;
      return RedrawRow(r);
    }
    RedrawRow(r);
    const ServerAddress to = env_.server();
    const std::string serial = s_.lineSerials[r];
    RunRequest([to, m = *request] { SendRequest(to, m); },
               [this, r, old, typed, serial](bool ok) {
                 if (ok) return;
                 if (r < static_cast<int>(s_.lineRows.size()) && s_.lineSerials[r] == serial &&
                     s_.lineRows[r].name == typed)
                   s_.lineRows[r].name = old;
                 Redraw();
                 env_.showMessage(this, Tx(s_, 145));
               });
  } else if (item->column() == 3) {
    const std::optional<int> mode =
        DialModeOf(item->text().toStdString(), s_.Text(19), s_.Text(20));
    if (!mode || FamilyOf(s_.lineSerials[r]) != Family::kVb) return RedrawRow(r);
    const int old = s_.lineDialModes[r];
    s_.lineDialModes[r] = *mode;
    RedrawRow(r);
    const ServerAddress to = env_.server();
    const std::string serial = s_.lineSerials[r];
    RunRequest([to, m = DialModeRequestOf(s_, r)] { SendRequest(to, m); },
               [this, r, old, serial](bool ok) {
                 if (ok) return;
                 if (r < static_cast<int>(s_.lineDialModes.size()) && s_.lineSerials[r] == serial)
                   s_.lineDialModes[r] = old;
                 Redraw();
                 env_.showMessage(this, Tx(s_, 145));
               });
  }
}

void DevicesPage::ToggleListen(int r) {
  if (!s_.hasLines || r < 0 || r >= static_cast<int>(s_.lineSerials.size())) return;
  const ServerAddress to = env_.server();
  auto stop = [this, to] {
    if (env_.listenStopped) env_.listenStopped();
    RunRequest([to] { AskServer<StopListenReply>(to, StopListenRequest{}); },
               [this](bool ok) {
                 if (!ok) env_.showMessage(this, Tx(s_, 145));
               });
  };
  if (r == s_.listenRow) {
    s_.listenRow = -1;
    Redraw();
    return stop();
  }
  if (!s_.MayListenOnline()) {
    if (s_.listenRow != -1) {
      s_.listenRow = -1;
      stop();
    }
    return Redraw();
  }
  // Moving from one line to another: the "s" goes before the "l" on the same worker, so the
  // server never stops the stream the "l" has just moved to the new line.
  const bool stopFirst = s_.listenRow != -1;
  if (stopFirst && env_.listenStopped) env_.listenStopped();
  s_.listenRow = r;
  Redraw();
  RunRequest(
      [to, stopFirst, m = ListenRequestOf(s_, r), family = FamilyOf(s_.lineSerials[r]),
       starting = env_.listenStarting] {
        if (stopFirst) AskServer<StopListenReply>(to, StopListenRequest{});
        if (starting) starting(family);
        SendRequest(to, m);
      },
      [this, r](bool ok) {
        if (ok) return;
        if (s_.listenRow == r) {
          s_.listenRow = -1;
          if (env_.listenStopped) env_.listenStopped();
        }
        Redraw();
        env_.showMessage(this, Tx(s_, 145));
      });
}

void DevicesPage::OnRemove(const QString& serialText) {
  if (!s_.MayChangeSettings()) return;
  if (!env_.confirm(this, Tx(s_, 135), Tx(s_, 136))) return;
  const std::string serial = serialText.toStdString();
  const ServerAddress to = env_.server();
  RunRequest([to, serial] { SendRequest(to, RemoveDeviceRequest{serial}); },
             [this, serial, to](bool ok) {
               // A failed request leaves the recorder on the page.
               if (!ok) return env_.showMessage(this, Tx(s_, 145));
               if (RemoveRecorder(s_, serial)) {
                 if (env_.listenStopped) env_.listenStopped();
                 RunRequest([to] { AskServer<StopListenReply>(to, StopListenRequest{}); },
                            [](bool) {});
               }
               Redraw();
             });
}

void DevicesPage::OnDetect(const QString& serialText) {
  if (!s_.MayChangeSettings()) return;
  const std::string serial = serialText.toStdString();
  if (!HasNamedLine(s_, serial)) return env_.showMessage(this, Tx(s_, 133));
  ServerAddress to = env_.server();
  to.readTimeout = kLearnTimeout;
  auto reply = std::make_shared<LearnIdlePatternReply>();
  RunRequest(
      [to, serial, reply] {
        *reply = AskServer<LearnIdlePatternReply>(to, LearnIdlePatternRequest{serial});
      },
      [this, serial, reply](bool ok) {
        if (!ok) return env_.showMessage(this, Tx(s_, 145));
        if (reply->idleA == 256) return env_.showMessage(this, Tx(s_, 132));
        for (DevicePanelState& state : s_.devicePanels)
          if (state.serial == serial) {
            state.idleA = std::to_string(reply->idleA);
            state.idleB = std::to_string(reply->idleB);
            state.hasIdleValues = true;
          }
        if (DevicePanel* panel = PanelOf(serial))
          panel->SetIdleBoxes(QString::number(reply->idleA), QString::number(reply->idleB));
      });
}

void DevicesPage::OnSave(const QString& serialText) {
  if (!s_.MayChangeSettings()) return;
  const std::string serial = serialText.toStdString();
  DevicePanel* panel = PanelOf(serial);
  if (panel == nullptr) return;
  const std::optional<SetIdlePatternRequest> request =
      IdlePatternRequestOf(serial, panel->idleA().toStdString(), panel->idleB().toStdString());
  if (!request) return env_.showMessage(this, Tx(s_, 134));
  const ServerAddress to = env_.server();
  RunRequest([to, m = *request] { SendRequest(to, m); },
             [this](bool ok) {
               if (!ok) env_.showMessage(this, Tx(s_, 134));
             });
}

void DevicesPage::ApplyDeviceStatus(const DeviceStatusPush& push) {
  ApplyDeviceStatusPush(s_, push);
  Redraw();
}

void DevicesPage::ApplyRecordingStarted(const RecordingEventPush& push) {
  if (console::ApplyRecordingStarted(s_, push)) Redraw();
}

void DevicesPage::ApplyRecordingFinished(const RecordingEventPush& push) {
  if (console::ApplyRecordingFinished(s_, push)) Redraw();
}

bool DevicesPage::ApplyLineCallInfo(const LineCallInfoPush& push) {
  if (!console::ApplyLineCallInfo(s_, push)) return false;
  Redraw();
  return true;
}

void DevicesPage::RegisterPushes(PushDispatch& dispatch) {
  AddPushOnGui<DeviceStatusPush>(dispatch, this,
                                 [this](const DeviceStatusPush& p) { ApplyDeviceStatus(p); });
  AddPushOnGui<RecordingStartedPush>(
      dispatch, this, [this](const RecordingStartedPush& p) { ApplyRecordingStarted(p); });
  AddPushOnGui<RecordingFinishedPush>(
      dispatch, this, [this](const RecordingFinishedPush& p) { ApplyRecordingFinished(p); });
  AddPushOnGui<LineCallInfoPush>(dispatch, this, [this](const LineCallInfoPush& p) {
    PlaceCallInfo(p, env_.callInfoAttempts);
  });
}

void DevicesPage::PlaceCallInfo(const LineCallInfoPush& push, int attemptsLeft) {
  if (ApplyLineCallInfo(push) || attemptsLeft <= 1) return;  // placed, or dropped at last
  QTimer::singleShot(env_.callInfoRetry, this,
                     [this, push, attemptsLeft] { PlaceCallInfo(push, attemptsLeft - 1); });
}

void DevicesPage::RunRequest(std::function<void()> work, std::function<void(bool ok)> done) {
  runner_->Run(std::move(work), std::move(done));
}

}  // namespace sn::console::gui
