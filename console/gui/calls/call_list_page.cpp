#include "console/gui/calls/call_list_page.h"

#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

#include "common/protocol/message_codec.h"
#include "common/protocol/query_results_push.h"
#include "console/calls/call_menu.h"
#include "console/calls/new_call_push.h"
#include "console/calls/patient_source.h"
#include "console/calls/query_reception.h"
#include "console/calls/sheet_export.h"
#include "console/gui/calls/call_list_model.h"
#include "console/gui/composed_key_editing.h"
#include "console/gui/console_app.h"
#include "console/gui/console_dialogs.h"
#include "console/gui/font_scale.h"
#include "console/gui/gui_text.h"
#include "console/gui/main_window.h"
#include "console/gui/playback/player_window.h"
#include "console/gui/push_on_gui.h"
#include "console/gui/request_runner.h"
#include "console/playback/recording_decoder.h"

namespace sn::console::gui {
namespace {

constexpr int kColumnWidths[kCallColumns] = {107, 65, 55, 96, 70, 115, 95, 94};
constexpr int kReportWidths[kReportColumns] = {65, 65, 95, 70, 95, 70, 95};
constexpr int kConnectionErrorText = 145;
constexpr int kSaveErrorText = 126;
constexpr int kFolderErrorText = 138;
constexpr int kNoDataText = 132;
constexpr int kErrorText = 166;  // a program that did not start, a workbook not written

}  // namespace

CallListPage::CallListPage(Session& session, const ConsoleEnvironment& environment,
                           RecordSelectionDialog& dialog, ProgressWindow& progress,
                           PlayerWindow& player, MainWindow& window)
    : session_(session),
      env_(environment),
      dialog_(dialog),
      progress_(progress),
      player_(player),
      window_(window) {
  setObjectName("CallListPage");
  runner_ = new RequestRunner(this);
  model_ = new CallListModel(list_, session_, this);
  view_ = new ComposedKeyEditing<QTableView>(this);
  view_->setObjectName("Rec");
  view_->setModel(model_);
  view_->setSelectionMode(QAbstractItemView::NoSelection);
  view_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::AnyKeyPressed);
  view_->verticalHeader()->hide();
  const FontScale scale(view_->font());
  view_->verticalHeader()->setDefaultSectionSize(scale.Height(19));
  view_->horizontalHeader()->setSectionsClickable(true);
  view_->horizontalHeader()->setMinimumHeight(scale.Height(31));
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  SetColumnWidths();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);

  connect(view_, &QTableView::pressed, this, [this](const QModelIndex& index) {
    if (!index.isValid()) return;
    if (pressedButton_ == Qt::RightButton)
      RightPress(index.row());
    else
      Press(index.row(), QGuiApplication::keyboardModifiers());
  });
  connect(view_->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int column) { ClickHeader(column, QGuiApplication::keyboardModifiers()); });
  connect(view_, &QTableView::customContextMenuRequested, this, &CallListPage::ShowMenu);
  // The header is a widget of its own, so a double click there never reaches this.
  connect(view_, &QTableView::doubleClicked, this, [this] { DoubleClick(); });
  connect(model_, &CallListModel::commentEdited, this, &CallListPage::SendComment);
  view_->viewport()->installEventFilter(this);
  auto* selectAll = new QShortcut(QKeySequence::SelectAll, view_);
  selectAll->setContext(Qt::WidgetWithChildrenShortcut);
  connect(selectAll, &QShortcut::activated, this, &CallListPage::SelectAll);

  connect(&dialog_, &QDialog::accepted, this, [this] { StartQuery(dialog_.Selection()); });
  watchdog_.setSingleShot(true);
  // The watchdog measures silence: while parts of the answer keep arriving it waits on.
  connect(&watchdog_, &QTimer::timeout, this, [this] {
    if (!query_.pending) return;
    const auto quiet = std::chrono::steady_clock::now() - LastArrival();
    if (quiet < env_.queryAnswerTimeout) {
      watchdog_.start(
          std::chrono::duration_cast<std::chrono::milliseconds>(env_.queryAnswerTimeout - quiet) +
          std::chrono::milliseconds(1));
      return;
    }
    AbandonQuery();
  });
}

CallListPage::~CallListPage() {
  *cancelDownloads_ = true;
  // Every request is bounded by its time-outs; wait for them rather than leave a worker.
  for (QThread* t : workers_) {
    t->wait();
    delete t;
  }
}

void CallListPage::ApplyTexts(const Session&) {
  model_->headerDataChanged(Qt::Horizontal, 0, model_->columnCount() - 1);
  SetColumnWidths();  // the headers of another language may be wider
}

void CallListPage::Refresh() {
  // A model reset gives the header default widths: keep the operator's, or take the
  // layout's when the grid switched between call list and report.
  QHeaderView* header = view_->horizontalHeader();
  std::vector<int> widths;
  for (int c = 0; c < header->count(); ++c) widths.push_back(header->sectionSize(c));
  model_->Refresh();
  if (list_.reportMode != reportLayout_ || static_cast<int>(widths.size()) != model_->columnCount())
    return SetColumnWidths();
  for (int c = 0; c < static_cast<int>(widths.size()); ++c) header->resizeSection(c, widths[c]);
}

void CallListPage::SetColumnWidths() {
  reportLayout_ = list_.reportMode;
  // The widest cell each column takes: the formats of dates, times, counts and numbers.
  const QString date = "00.00.0000", time = "00:00:00", number(20, '0');
  if (list_.reportMode)
    FitColumns(view_, view_->horizontalHeader(), kReportWidths, kReportColumns,
               {{"00000"}, {"00000"}, {time}, {"00000"}, {time}, {"00000"}, {time}});
  else
    FitColumns(view_, view_->horizontalHeader(), kColumnWidths, kCallColumns,
               {{}, {date}, {time}, {time}, {"0000"}, {number}, {number}});
}

void CallListPage::ShowMessage(const QString& text) {
  env_.showMessage(&window_, text);
}

void CallListPage::RunRequest(char letter, std::string bytes, std::function<void(bool)> done) {
  auto error = std::make_shared<std::string>();
  const std::string host = session_.serverHost;
  const uint16_t port = env_.serverPort;
  const auto timeout = env_.requestTimeout;
  QThread* worker = QThread::create(
      [=, bytes = std::move(bytes)] { *error = SendOneWay(host, port, bytes, timeout); });
  workers_.push_back(worker);
  connect(worker, &QThread::finished, this, [this, worker, error, letter, done] {
    std::erase(workers_, worker);
    worker->deleteLater();
    if (!error->empty())
      std::fprintf(stderr, "SNConsole: request \"%c\" failed: %s\n", letter, error->c_str());
    done(error->empty());
    emit requestDone(letter, Qs(*error));
  });
  worker->start();
}

void CallListPage::OpenQueryDialog() {
  if (query_.pending || reportPending_) return;
  dialog_.ShowQuery(query_);
  dialog_.open();
}

void CallListPage::StartQuery(const QuerySelection& selection) {
  if (query_.pending || reportPending_) return;
  if (session_.useDb) {
    progress_.setWindowTitle(Tx(session_, 164));
    progress_.bar()->setValue(0);
    progress_.show();
  }
  list_.reportMode = false;
  window_.link(MainWindow::Link::kNewQuery)->setEnabled(false);
  list_.ClearSelection();
  list_.ClearSortKeys();
  Refresh();
  window_.setWindowTitle("SNConsole - " + Tx(session_, 127));
  const QueryCallsRequest request = QueryRequestOf(selection);
  query_ = QueryStateOf(selection, request, query_);
  window_.ShowPage(MainWindow::Page::kCalls);
  NoteArrival();
  answerAwaited_ = true;
  watchdog_.start(env_.queryAnswerTimeout);
  RunRequest(QueryCallsRequest::kLetter, EncodeMessage(request), [this](bool sent) {
    if (!sent && query_.pending) AbandonQuery();
  });
}

void CallListPage::NoteArrival() {
  lastArrival_ = std::chrono::steady_clock::now().time_since_epoch().count();
}

std::chrono::steady_clock::time_point CallListPage::LastArrival() const {
  return std::chrono::steady_clock::time_point(
      std::chrono::steady_clock::duration(lastArrival_.load()));
}

void CallListPage::SetIdle() {
  query_.pending = false;
  answerAwaited_ = false;
  watchdog_.stop();
  progress_.hide();
  window_.link(MainWindow::Link::kNewQuery)->setEnabled(true);
}

void CallListPage::AbandonQuery() {
  SetIdle();
  window_.setWindowTitle("SNConsole");
  ShowMessage(Tx(session_, kConnectionErrorText));
}

void CallListPage::ShowResults(std::vector<CallRow> rows) {
  window_.setWindowTitle(QString("SNConsole - %1 ").arg(rows.size()) + Tx(session_, 107));
  list_.Replace(std::move(rows));
  callListShown_ = true;
  Refresh();
  SetIdle();
}

bool CallListPage::InsertPushedCall(CallRow call) {
  if (!callListShown_ || query_.pending || list_.reportMode) return false;
  list_.InsertPushed(std::move(call));
  Refresh();
  return true;
}

bool CallListPage::ApplyNewCall(const NewCallRecordPush& push) {
  if (!callListShown_ || !AddPushedCall(list_, query_, push)) return false;
  Refresh();
  return true;
}

void CallListPage::RegisterPushes(PushDispatch& dispatch) {
  AddPushOnGui<NewCallRecordPush>(dispatch, this,
                                  [this](const NewCallRecordPush& p) { ApplyNewCall(p); });
  // The answer to a query: read here on the connection's thread, shown on the GUI thread.
  // A stream: however long the answer takes, only silence or an abandoned query ends it.
  dispatch.AddStream(QueryResultsPush::kLetter, [this](TcpStream& connection) {
    const auto post = [this](auto f) { QMetaObject::invokeMethod(this, f, Qt::QueuedConnection); };
    QueryReceptionEvents events;
    events.progress = [this, post](int percent) {
      post([this, percent] { ShowProgress(percent); });
    };
    events.counted = [this, post](size_t count, bool scanning) {
      post([this, count, scanning] { ShowCount(count, scanning); });
    };
    events.arrived = [this] { NoteArrival(); };
    PatientSource source(connection, {[this] { return answerAwaited_.load(); }});
    FieldReader reader(source);
    try {
      std::vector<CallRow> rows = ReceiveQueryResults(reader, events);
      post([this, rows = std::move(rows)]() mutable {
        if (query_.pending) ShowResults(std::move(rows));
      });
    } catch (const std::exception& e) {
      std::fprintf(stderr, "SNConsole: a query answer broke off: %s\n", e.what());
      post([this] {
        if (query_.pending) AbandonQuery();
      });
    }
  });
}

void CallListPage::StartReport(const ReportSelection& selection) {
  if (query_.pending || reportPending_) return;
  reportPending_ = true;
  // The report layout at once, over one empty row: no call of before stays under it.
  list_.reportMode = true;
  list_.reportPerExtension = selection.perExtension;
  list_.Replace(ReportRowsOf(StatisticsReply{}));
  Refresh();
  reportCaption_ = ReportCaption(session_, selection);
  window_.setWindowTitle(Qs(reportCaption_));
  ServerAddress to{session_.serverHost, env_.serverPort, env_.connectTimeout, env_.requestTimeout};
  const StatisticsRequest request = ReportRequestOf(selection);
  auto reply = std::make_shared<StatisticsReply>();
  runner_->Run(
      [to, request, reply] {
        try {
          *reply = AskStatistics(to, request);
        } catch (const std::exception& e) {
          std::fprintf(stderr, "SNConsole: the report failed: %s\n", e.what());
          throw;
        }
      },
      [this, reply](bool ok) {
        reportPending_ = false;
        list_.Replace(ReportRowsOf(ok ? *reply : StatisticsReply{}));
        Refresh();
        window_.ShowPage(MainWindow::Page::kCalls);
        if (!ok) ShowMessage(Tx(session_, kConnectionErrorText));
      });
}

void CallListPage::ExportSheet() {
  const SheetContent sheet = SheetOf(list_, session_);  // the grid as it is now
  const QString chosen = env_.chooseSaveFile(&window_, "*.xlsx");
  if (chosen.isEmpty()) return;
  const std::string path = SheetFileName(chosen.toStdString());
  const std::string error = WriteXlsxSheet(path, sheet);
  if (!error.empty()) {
    std::fprintf(stderr, "SNConsole: the export to %s failed: %s\n", path.c_str(), error.c_str());
    ShowMessage(Tx(session_, kErrorText));
    return;
  }
  env_.openUrl(QUrl::fromLocalFile(Qs(path)));
}

void CallListPage::ShowProgress(int percent) {
  if (!query_.pending) return;
  watchdog_.start(env_.queryAnswerTimeout);  // the answer is still coming
  progress_.bar()->setValue(percent);
  if (percent >= 100) progress_.hide();
}

void CallListPage::ShowCount(size_t count, bool scanning) {
  if (!query_.pending) return;
  watchdog_.start(env_.queryAnswerTimeout);
  window_.setWindowTitle(QString("SNConsole - %1 ").arg(count) + Tx(session_, 107) +
                         (scanning ? "..." : ""));
}

void CallListPage::Press(int row, Qt::KeyboardModifiers modifiers) {
  if (row < 0 || static_cast<size_t>(row) >= list_.size()) return;
  if (modifiers & Qt::ControlModifier)
    list_.ToggleSelected(static_cast<size_t>(row));
  else if ((modifiers & Qt::ShiftModifier) && !list_.selection().empty())
    list_.ExtendSelectionTo(static_cast<size_t>(row));
  else
    list_.SelectOnly(static_cast<size_t>(row));
  view_->viewport()->update();
}

bool CallListPage::eventFilter(QObject* watched, QEvent* event) {
  // The view's pressed() does not say which button; the press before it does.
  if (watched == view_->viewport() &&
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick))
    pressedButton_ = static_cast<QMouseEvent*>(event)->button();
  return ConsolePage::eventFilter(watched, event);
}

void CallListPage::RightPress(int row) {
  if (row < 0 || static_cast<size_t>(row) >= list_.size()) return;
  // A selection that holds the row stays whole for the context menu.
  if (!list_.IsSelected(static_cast<size_t>(row))) Press(row, Qt::NoModifier);
}

void CallListPage::SelectAll() {
  list_.SelectAll();
  view_->viewport()->update();
}

void CallListPage::ClearSelection() {
  list_.ClearSelection();
  view_->viewport()->update();
}

void CallListPage::ClickHeader(int column, Qt::KeyboardModifiers modifiers) {
  if (list_.size() == 0) return;
  list_.ClickHeader(column, (modifiers & Qt::ControlModifier) != 0);
  Refresh();
}

void CallListPage::SendComment(int row) {
  if (row < 0 || static_cast<size_t>(row) >= list_.size()) return;
  RunRequest(SetCommentRequest::kLetter,
             EncodeMessage(CommentRequestOf(list_.row(static_cast<size_t>(row)))),
             [this](bool sent) {
               if (!sent) ShowMessage(Tx(session_, kConnectionErrorText));
             });
}

void CallListPage::DeleteSelected() {
  const size_t n = list_.selection().size();
  if (n == 0) return;
  const bool one = n == 1;
  if (!env_.confirm(&window_, Tx(session_, one ? 128 : 130), Tx(session_, one ? 129 : 131))) return;
  if (!session_.MayDeleteRecords()) return;
  const std::vector<CallRow> rows = list_.SelectedRows();
  RunRequest(DeleteRecordsRequest::kLetter, EncodeMessage(DeleteRequestOf(rows)),
             [this, rows](bool sent) {
               if (!sent) {
                 ShowMessage(Tx(session_, kConnectionErrorText));
                 return;
               }
               // The rows as sent, wherever pushes or sorting have moved them meanwhile.
               list_.ClearSelection();
               for (const CallRow& r : rows) {
                 const long i = list_.IndexOfCall(r);
                 if (i >= 0) list_.ToggleSelected(static_cast<size_t>(i));
               }
               list_.RemoveSelected();
               Refresh();
             });
}

void CallListPage::ToggleKeep() {
  if (list_.selection().size() != 1 || !session_.MayChangeSettings()) return;
  const CallRow row = list_.row(list_.selection().front());
  const bool keep = !row.keep;
  RunRequest(SetKeepFlagRequest::kLetter, EncodeMessage(KeepRequestOf(row, keep)),
             [this, row, keep](bool sent) {
               if (!sent) {
                 ShowMessage(Tx(session_, kConnectionErrorText));
                 return;
               }
               const long i = list_.IndexOfCall(row);
               if (i >= 0) list_.row(static_cast<size_t>(i)).keep = keep;
             });
}

bool CallListPage::Find(const QString& pattern, bool wholeWord, bool down) {
  const QString trimmed = pattern.trimmed();
  const QModelIndex current = view_->currentIndex();
  const long from = current.isValid() ? current.row() : (down ? -1 : 0);
  const int column = current.isValid() ? current.column() : 0;
  const long found = list_.Find(from, column, trimmed.toStdString(), wholeWord, down);
  if (found < 0) {
    ShowMessage(Tx(session_, 141) + " \"" + trimmed + "\"");
    return false;
  }
  view_->setCurrentIndex(model_->index(static_cast<int>(found), column));
  list_.SelectOnly(static_cast<size_t>(found));
  view_->viewport()->update();
  return true;
}

void CallListPage::OpenFindDialog() {
  auto* d = new QDialog(&window_);
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->setObjectName("FindDialog");
  d->setWindowTitle(Tx(session_, 98));
  auto* grid = new QGridLayout(d);
  auto* text = new QLineEdit(findText_);
  auto* whole = new QCheckBox("Только слово целиком");
  whole->setChecked(findWholeWord_);
  auto* up = new QRadioButton("▲");
  auto* down = new QRadioButton("▼");
  (findDown_ ? down : up)->setChecked(true);
  auto* next = new QPushButton(Tx(session_, 98));
  grid->addWidget(text, 0, 0, 1, 3);
  grid->addWidget(whole, 1, 0);
  grid->addWidget(up, 1, 1);
  grid->addWidget(down, 1, 2);
  grid->addWidget(next, 2, 0, 1, 3);
  connect(next, &QPushButton::clicked, d, [this, text, whole, down] {
    findText_ = text->text();
    findWholeWord_ = whole->isChecked();
    findDown_ = down->isChecked();
    Find(findText_, findWholeWord_, findDown_);
  });
  connect(d, &QDialog::finished, view_, [this] { view_->setFocus(); });
  d->show();
}

void CallListPage::ShowMenu(const QPoint& at) {
  const QModelIndex index = view_->indexAt(at);
  if (index.isValid() && !list_.IsSelected(static_cast<size_t>(index.row()))) {
    view_->setCurrentIndex(index);
    Press(index.row(), Qt::NoModifier);
  }
  const CallMenuState m = CallMenuRules(CallMenuInputOf(list_, session_));
  QMenu menu(this);
  const auto add = [&](int text, bool enabled) {
    QAction* a = menu.addAction(Tx(session_, text));
    a->setEnabled(enabled);
    a->setVisible(m.callItemsShown);
    return a;
  };
  QAction* playBuiltIn = add(165, m.playBuiltIn);
  QAction* playAssociated = add(96, m.playAssociated);
  QAction* playWith = add(97, m.playWith);
  menu.addSeparator()->setVisible(m.callItemsShown);
  QAction* find = add(98, m.find);
  menu.addSeparator()->setVisible(m.callItemsShown);
  QAction* remove = add(99, m.remove);
  QAction* save = add(100, m.save);
  menu.addSeparator()->setVisible(m.callItemsShown);
  QAction* keep = add(101, m.keep);
  keep->setCheckable(true);
  keep->setChecked(m.keepChecked);
  menu.addSeparator()->setVisible(m.callItemsShown);
  QAction* sheet = menu.addAction(Tx(session_, 151));
  sheet->setEnabled(m.exportSheet);
  const QPoint global = view_->viewport()->mapToGlobal(at);
  QAction* chosen = env_.execMenu ? env_.execMenu(menu, global) : menu.exec(global);
  if (chosen == playBuiltIn)
    PlayBuiltIn();
  else if (chosen == playAssociated)
    PlayAssociated();
  else if (chosen == playWith)
    PlayWith();
  else if (chosen == save)
    SaveSelected();
  else if (chosen == remove)
    DeleteSelected();
  else if (chosen == keep)
    ToggleKeep();
  else if (chosen == find)
    OpenFindDialog();
  else if (chosen == sheet)
    ExportSheet();
}

void CallListPage::RunDownloads(std::vector<DownloadItem> batch,
                                std::function<void(const std::vector<DownloadResult>&)> done,
                                std::function<void()> whenFetched) {
  auto results = std::make_shared<std::vector<DownloadResult>>();
  const std::string host = session_.serverHost;
  const uint16_t port = env_.serverPort;
  const DownloadLimits limits = env_.download;
  const auto cancel = cancelDownloads_;
  const size_t files = batch.size();
  QThread* worker = QThread::create([=, batch = std::move(batch)] {
    *results = DownloadBatch(host, port, batch, limits, cancel.get());
    const bool all = results->size() == files &&
                     std::all_of(results->begin(), results->end(), [](auto& r) { return r.ok(); });
    if (all && whenFetched) whenFetched();
  });
  workers_.push_back(worker);
  connect(worker, &QThread::finished, this, [this, worker, results, files, done] {
    std::erase(workers_, worker);
    worker->deleteLater();
    int failed = 0;
    for (const DownloadResult& r : *results) {
      if (r.ok()) continue;
      ++failed;
      std::fprintf(stderr, "SNConsole: a recording was not downloaded: %s\n", r.error.c_str());
    }
    // Only the operator who fetched one file hears of its failure; a batch is quiet.
    if (files == 1 && failed == 1)
      ShowMessage(Tx(session_, results->front().failure == DownloadFailure::kConnect ||
                                       results->front().failure == DownloadFailure::kShort
                                   ? kConnectionErrorText
                                   : kSaveErrorText));
    done(*results);
    emit downloadsDone(static_cast<int>(files), failed);
  });
  worker->start();
}

long CallListPage::ListenRow() const {
  if (list_.reportMode || list_.selection().size() != 1) return -1;
  return static_cast<long>(list_.selection().front());
}

std::string CallListPage::PlaybackFile(const std::string& name) {
  if (session_.tempFolder.empty()) return {};
  std::string path = session_.tempFolder + "/" + name;
  if (std::find(session_.tempFiles.begin(), session_.tempFiles.end(), path) ==
      session_.tempFiles.end())
    session_.tempFiles.push_back(path);
  return path;
}

void CallListPage::Listen(bool external, std::function<void(const std::string&)> prepare,
                          std::function<void(const std::string&)> play) {
  const long i = ListenRow();
  if (i < 0) return;
  useExternalPlayer_ = external;
  player_.CloseMedia();
  if (external) player_.close();
  const CallRow row = list_.row(static_cast<size_t>(i));
  list_.MarkListened(row);
  view_->viewport()->update();
  // The copy is replaced by a rename: a program still playing the last one keeps its file,
  // so nothing has to be ended first.
  const std::string path = PlaybackFile("rec.wav");
  if (path.empty()) return ShowMessage(Tx(session_, kSaveErrorText));
  const int listen = ++listenCount_;
  const RecordKey key = RecordKeyOf(row);
  auto start = [this, listen, key, path, prepare, play] {
    listenRunning_ = true;
    RunDownloads(
        {{key, path}},
        [this, listen, path, play](const auto& results) {
          listenRunning_ = false;
          if (!results.empty() && results.front().ok() && listen == listenCount_) play(path);
          if (nextListen_) std::exchange(nextListen_, nullptr)();
        },
        prepare ? std::function<void()>([prepare, path] { prepare(path); })
                : std::function<void()>());
  };
  // One listening download at a time, so the last call asked for is the last one renamed
  // into the copy; a listen that waits is replaced by a newer one.
  if (listenRunning_)
    nextListen_ = std::move(start);
  else
    start();
}

void CallListPage::PlayBuiltIn() {
  // Decoded on the download's worker: a long recording does not hold up the window.
  auto media = std::make_shared<DecodedRecording>();
  auto error = std::make_shared<std::string>();
  Listen(
      false,
      [media, error](const std::string& path) { *error = DecodeRecordingFile(path, *media); },
      [this, media, error](const std::string& path) {
        if (!error->empty()) {
          // A recording the server no longer has arrives empty.
          std::fprintf(stderr, "SNConsole: %s cannot be played: %s\n", path.c_str(),
                       error->c_str());
          return ShowMessage(Tx(session_, kNoDataText));
        }
        player_.PlayRecording(std::move(*media), &window_);
      });
}

void CallListPage::PlayAssociated() {
  Listen(true, nullptr,
         [this](const std::string& path) { env_.openUrl(QUrl::fromLocalFile(Qs(path))); });
}

void CallListPage::PlayWith() {
  const long i = ListenRow();
  if (i < 0) return;
  const CallRow row = list_.row(static_cast<size_t>(i));
  const QString program = env_.chooseProgram(&window_);
  if (program.isEmpty()) return;
  const std::string path = PlaybackFile("rec" + std::to_string(openWithCounter_) + ".wav");
  if (path.empty()) return ShowMessage(Tx(session_, kSaveErrorText));
  ++openWithCounter_;
  RunDownloads({{RecordKeyOf(row), path}}, [this, program, path](const auto& results) {
    if (results.empty() || !results.front().ok()) return;
    if (!env_.startProgram(program, Qs(path))) {
      std::fprintf(stderr, "SNConsole: %s did not start\n", program.toStdString().c_str());
      ShowMessage(Tx(session_, kErrorText));
    }
  });
}

void CallListPage::DoubleClick() {
  if (ListenRow() < 0) return;
  if (useExternalPlayer_)
    PlayAssociated();
  else
    PlayBuiltIn();
}

void CallListPage::SaveSelected() {
  if (list_.reportMode || list_.selection().empty()) return;
  std::vector<DownloadItem> batch;
  if (list_.selection().size() == 1) {
    QString name = env_.chooseSaveFile(&window_, "*.wav");
    if (name.trimmed().isEmpty()) return;
    if (!name.endsWith(".wav", Qt::CaseSensitive)) name += ".wav";
    batch.push_back({RecordKeyOf(list_.row(list_.selection().front())), name.toStdString()});
  } else {
    const QString folder = env_.chooseFolder(&window_);
    if (folder.isEmpty()) return;
    for (const CallRow& row : list_.SelectedRows()) {
      const std::string path = SaveBatchPath(folder.toStdString(), row);
      if (path.empty() || !EnsureDayFolder(path))
        return ShowMessage(Tx(session_, kFolderErrorText));
      batch.push_back({RecordKeyOf(row), path});
    }
  }
  RunDownloads(std::move(batch), [](const auto&) {});
}

}  // namespace sn::console::gui
