#pragma once
#include <QTableView>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/calls/call_list.h"
#include "console/calls/record_requests.h"
#include "console/calls/statistics_report.h"
#include "console/gui/console_page.h"
#include "console/playback/recording_download.h"
#include "console/push_listener.h"

class QThread;

namespace sn::console::gui {

struct ConsoleEnvironment;
class CallListModel;
class MainWindow;
class PlayerWindow;
class ProgressWindow;
class RecordSelectionDialog;
class RequestRunner;

// The call list page: the grid over the call list, the new query, comment editing and the
// context menu's record commands. Every change happens on the GUI thread; the requests run
// on workers and report back to it.
class CallListPage : public ConsolePage {
  Q_OBJECT
 public:
  CallListPage(Session& session, const ConsoleEnvironment& environment,
               RecordSelectionDialog& dialog, ProgressWindow& progress, PlayerWindow& player,
               MainWindow& window);
  ~CallListPage() override;

  void ApplyTexts(const Session& session) override;

  // "НОВЫЙ ЗАПРОС": the dialog with the last query's lists; OK sends the query.
  void OpenQueryDialog();
  // Sends "d" for the selection and waits for the answer.
  void StartQuery(const QuerySelection& selection);
  // The answer: every row replaced, the query ended.
  void ShowResults(std::vector<CallRow> rows);
  // Back to idle without results (the old rows stay), telling the operator with text 145.
  void AbandonQuery();
  // A pushed call, placed by the list's order while a call list is open; false otherwise.
  bool InsertPushedCall(CallRow call);

  // A pushed "a": inserted when a call list is open, the call matches the last query and
  // is not among the first rows already; whether it was.
  bool ApplyNewCall(const NewCallRecordPush& push);
  // The pushes this page applies.
  void RegisterPushes(PushDispatch& dispatch);

  // The report: "z" for the period and kind, its rows in the grid's seven report columns.
  // A report that fails shows text 145 over its headers and no rows of before.
  void StartReport(const ReportSelection& selection);
  bool reportPending() const { return reportPending_; }
  const std::string& reportCaption() const { return reportCaption_; }
  // "Экспорт в Excel…": what the grid shows into an .xlsx workbook the operator names,
  // opened with its program afterwards; text 166 when the workbook cannot be written.
  void ExportSheet();

  // The reception's progress figure and running count.
  void ShowProgress(int percent);
  void ShowCount(size_t count, bool scanning);

  // The context menu's commands on the selection.
  void DeleteSelected();
  void ToggleKeep();
  // Listening to the one selected call: downloaded into the playback folder, then played by
  // the built-in player, by the program associated with WAV files, or by a program the
  // operator chooses (a numbered copy each time).
  void PlayBuiltIn();
  void PlayAssociated();
  void PlayWith();
  // A double click plays the way the operator last chose.
  void DoubleClick();
  // "Сохранить как…": one call under a chosen name, several into day folders of a chosen
  // folder; the downloads run while the window stays usable.
  void SaveSelected();
  bool useExternalPlayer() const { return useExternalPlayer_; }

  // Searches the current column from the current row; false (and text 141) when nothing.
  bool Find(const QString& pattern, bool wholeWord, bool down);
  // The row's comment to the server.
  void SendComment(int row);

  // The selection gestures of the grid.
  void Press(int row, Qt::KeyboardModifiers modifiers);
  // A right press: the row alone is selected unless the selection already holds it.
  void RightPress(int row);
  void SelectAll();
  void ClearSelection();
  void ClickHeader(int column, Qt::KeyboardModifiers modifiers);

  CallList& list() { return list_; }
  const QueryState& query() const { return query_; }
  bool callListShown() const { return callListShown_; }
  QTableView* view() const { return view_; }
  CallListModel* model() const { return model_; }
  // Requests and downloads still on their way.
  int requestsRunning() const { return static_cast<int>(workers_.size()); }

 signals:
  // A one-way request has been sent (error empty) or failed.
  void requestDone(char letter, const QString& error);
  // A batch of downloads has ended (after its message, playing or program start).
  void downloadsDone(int files, int failed);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void RunRequest(char letter, std::string bytes, std::function<void(bool sent)> done);
  // Fetches the batch on a worker, which then runs `whenFetched` when every file came; `done`
  // gets the results on the GUI thread, after the failure message of a batch of one file.
  void RunDownloads(std::vector<DownloadItem> batch,
                    std::function<void(const std::vector<DownloadResult>&)> done,
                    std::function<void()> whenFetched = {});
  // Downloads the one selected call into "rec.wav" as a listen by the built-in player or
  // another program. `prepare` (may be empty) gets the copy on the download's worker, `play`
  // on the GUI thread unless a later listen overtook this one.
  void Listen(bool external, std::function<void(const std::string& path)> prepare,
              std::function<void(const std::string& path)> play);
  // The row of the one selected call, or -1.
  long ListenRow() const;
  // A file of the playback folder, remembered for deletion at exit; "" without the folder.
  std::string PlaybackFile(const std::string& name);
  void ShowMenu(const QPoint& at);
  void OpenFindDialog();
  void Refresh();
  void SetColumnWidths();
  void SetIdle();
  void NoteArrival();
  std::chrono::steady_clock::time_point LastArrival() const;
  void ShowMessage(const QString& text);

  Session& session_;
  const ConsoleEnvironment& env_;
  RecordSelectionDialog& dialog_;
  ProgressWindow& progress_;
  PlayerWindow& player_;
  MainWindow& window_;
  CallList list_;
  QueryState query_;
  bool callListShown_ = false;
  CallListModel* model_;
  QTableView* view_;
  QTimer watchdog_;
  // Shared with the thread that reads the answer.
  std::atomic<bool> answerAwaited_{false};
  std::atomic<std::chrono::steady_clock::rep> lastArrival_{0};
  RequestRunner* runner_;
  bool reportPending_ = false;
  std::string reportCaption_;
  std::vector<QThread*> workers_;
  QString findText_;
  bool findWholeWord_ = false;
  bool findDown_ = true;
  bool useExternalPlayer_ = false;
  Qt::MouseButton pressedButton_ = Qt::NoButton;
  bool reportLayout_ = false;  // the widths the grid has are the report's
  int openWithCounter_ = 1;
  // Each listen counts; a download that a later listen overtook plays nothing.
  int listenCount_ = 0;
  bool listenRunning_ = false;
  std::function<void()> nextListen_;
  // Set as the page goes: batches stop before their next file.
  std::shared_ptr<std::atomic<bool>> cancelDownloads_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace sn::console::gui
