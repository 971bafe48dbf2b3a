#pragma once
#include <QTableWidget>
#include <chrono>
#include <functional>
#include <map>
#include <vector>

#include "common/protocol/pushes.h"
#include "console/devices/line_model.h"
#include "console/gui/console_page.h"
#include "console/gui/devices/device_panel.h"
#include "console/gui/request_runner.h"
#include "console/push_listener.h"
#include "console/server_requests.h"

class QHeaderView;
class QScrollArea;
class QVBoxLayout;

namespace sn::console::gui {

// What the page takes from the console: where requests go and how it asks and tells.
struct DevicesPageEnvironment {
  std::function<ServerAddress()> server;
  std::function<void(QWidget*, const QString&)> showMessage;
  std::function<bool(QWidget*, const QString& text, const QString& caption)> confirm;
  // Live listening starts (on the request's worker, before "l": it may wait for the last
  // run's end) and stops (on the GUI thread); the audio player follows these.
  std::function<void(Family family)> listenStarting;
  std::function<void()> listenStopped;
  // "c" may overtake the "b" of its line: it is tried this often, this far apart.
  int callInfoAttempts = 8;
  std::chrono::milliseconds callInfoRetry{500};
};

// The devices and lines page: the line grid with one row per line, and beside it one panel
// per recorder, level with its rows. Every change goes to the session first, the page is
// redrawn from it, and requests run on worker threads.
class DevicesPage : public ConsolePage {
  Q_OBJECT
 public:
  DevicesPage(Session& session, DevicesPageEnvironment environment, QWidget* parent = nullptr);
  ~DevicesPage() override;

  void ShowSession(const Session& session) override;
  void ApplyTexts(const Session& session) override;

  // The pushes, on the GUI thread.
  void ApplyDeviceStatus(const DeviceStatusPush& push);
  void ApplyRecordingStarted(const RecordingEventPush& push);
  void ApplyRecordingFinished(const RecordingEventPush& push);
  // False while the call's line is not recording yet; the listener tries again.
  bool ApplyLineCallInfo(const LineCallInfoPush& push);
  // "h", "b", "d" and "c" from the listener, each applied on the GUI thread after its
  // acknowledgement; "c" tried again until its line records or its attempts run out.
  void RegisterPushes(PushDispatch& dispatch);

  // The listening toggle of a row, as a click on its ON-LINE cell.
  void ToggleListen(int row);

  QTableWidget* grid() const { return grid_; }
  // The column titles, a strip above the scrolled grid.
  QHeaderView* header() const { return header_; }
  QScrollArea* scrollArea() const { return scroll_; }
  std::vector<DevicePanel*> panels() const;
  // Requests still running on workers.
  int runningRequests() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Row pitch, header and column widths for the grid's font and the language's texts.
  void ApplySizes();
  void PlaceHeader();
  void Redraw();
  void RedrawRow(int row);
  void OnItemChanged(QTableWidgetItem* item);
  void OnRemove(const QString& serial);
  void OnDetect(const QString& serial);
  void OnSave(const QString& serial);
  DevicePanel* PanelOf(const std::string& serial) const;
  void PlaceCallInfo(const LineCallInfoPush& push, int attemptsLeft);
  // Runs `work` on a worker; `done` on the GUI thread with whether it ran without error.
  void RunRequest(std::function<void()> work, std::function<void(bool ok)> done);

  Session& s_;
  DevicesPageEnvironment env_;
  QScrollArea* scroll_ = nullptr;
  QTableWidget* grid_ = nullptr;
  QHeaderView* header_ = nullptr;
  int rowHeight_ = 0;
  QWidget* panelColumn_ = nullptr;
  QVBoxLayout* panelLayout_ = nullptr;
  std::vector<DevicePanel*> panels_;
  RequestRunner* runner_ = nullptr;
  bool redrawing_ = false;
};

}  // namespace sn::console::gui
