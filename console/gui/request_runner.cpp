#include "console/gui/request_runner.h"

#include <memory>

namespace sn::console::gui {

RequestRunner::~RequestRunner() {
  for (const QPointer<QThread>& worker : workers_)
    if (worker) worker->wait();
}

void RequestRunner::Run(std::function<void()> work, std::function<void(bool ok)> done) {
  auto ok = std::make_shared<bool>(false);
  QThread* worker = QThread::create([work = std::move(work), ok] {
    try {
      work();
      *ok = true;
    } catch (const std::exception&) {  // TcpError, an unreadable reply
    }
  });
  ++running_;
  connect(worker, &QThread::finished, this, [this, worker, ok, done = std::move(done)] {
    worker->deleteLater();
    --running_;
    done(*ok);
  });
  std::erase_if(workers_, [](const QPointer<QThread>& w) { return w.isNull(); });
  workers_.emplace_back(worker);
  worker->start();
}

}  // namespace sn::console::gui
