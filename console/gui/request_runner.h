#pragma once
#include <QObject>
#include <QPointer>
#include <QThread>
#include <functional>
#include <vector>

namespace sn::console::gui {

// Runs a page's requests on worker threads, so the window never waits on the network, and
// hands each outcome back on the GUI thread. Its destructor waits for workers still running.
class RequestRunner : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  ~RequestRunner() override;

  // `work` on a worker; `done` on the GUI thread with whether it ran without an exception.
  void Run(std::function<void()> work, std::function<void(bool ok)> done);
  int running() const { return running_; }

 private:
  std::vector<QPointer<QThread>> workers_;
  int running_ = 0;
};

}  // namespace sn::console::gui
