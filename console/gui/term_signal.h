#pragma once
#include <QObject>
#include <QSocketNotifier>

namespace sn::console::gui {

// Turns SIGTERM (the launcher's exit, the end of a logon) into a signal on the GUI thread, so
// that it takes the same exit path as closing the window. One per process.
class TermSignal : public QObject {
  Q_OBJECT
 public:
  explicit TermSignal(QObject* parent = nullptr);
  ~TermSignal() override;

 signals:
  void received();

 private:
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace sn::console::gui
