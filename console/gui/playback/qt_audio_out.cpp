#include "console/gui/playback/qt_audio_out.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>
#include <QThread>
#include <QTimer>
#include <future>
#include <memory>

namespace sn::console::gui {
namespace {

constexpr int kPumpMillis = 20;

}  // namespace

QtAudioOut::QtAudioOut() {
  thread_ = new QThread;
  context_ = new QObject;
  context_->moveToThread(thread_);
  thread_->start();
}

QtAudioOut::~QtAudioOut() {
  Close();
  thread_->quit();
  thread_->wait();
  delete context_;  // its thread has ended: nothing else uses it
  delete thread_;
}

bool QtAudioOut::Open(const AudioOutFormat& format, std::chrono::milliseconds timeout) {
  {
    std::lock_guard lock(mu_);
    pending_.clear();
    reset_ = false;
  }
  auto opened = std::make_shared<std::promise<bool>>();
  std::future<bool> result = opened->get_future();
  QMetaObject::invokeMethod(
      context_,
      [this, format, opened] {
        Release();
        QAudioFormat f;
        f.setChannelCount(format.channels);
        f.setSampleRate(format.sampleRate);
        f.setSampleFormat(format.bitsPerSample == 8 ? QAudioFormat::UInt8 : QAudioFormat::Int16);
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull() || !device.isFormatSupported(f)) return opened->set_value(false);
        sink_ = new QAudioSink(device, f, context_);
        sink_->setBufferSize(format.channels * format.sampleRate * format.bitsPerSample / 8);
        device_ = sink_->start();
        if (device_ == nullptr) {
          Release();
          return opened->set_value(false);
        }
        timer_ = new QTimer(context_);
        QObject::connect(timer_, &QTimer::timeout, context_, [this] { Pump(); });
        timer_->start(kPumpMillis);
        opened->set_value(true);
      },
      Qt::QueuedConnection);
  // A device that does not answer in time counts as not opened; the run then drops blocks.
  const bool ok = result.wait_for(timeout) == std::future_status::ready && result.get();
  std::lock_guard lock(mu_);
  open_ = ok;
  return ok;
}

void QtAudioOut::Write(std::string_view pcm) {
  std::unique_lock lock(mu_);
  if (!open_ || reset_) return;
  pending_.append(pcm);
  changed_.wait(lock, [&] { return pending_.empty() || reset_ || !open_; });
}

void QtAudioOut::Reset() {
  {
    std::lock_guard lock(mu_);
    pending_.clear();
    reset_ = true;
  }
  changed_.notify_all();
  QMetaObject::invokeMethod(
      context_,
      [this] {
        if (sink_ != nullptr) sink_->reset();
      },
      Qt::QueuedConnection);
}

void QtAudioOut::Close() {
  {
    std::lock_guard lock(mu_);
    pending_.clear();
    open_ = false;
  }
  changed_.notify_all();
  if (thread_->isRunning())
    QMetaObject::invokeMethod(
        context_, [this] { Release(); }, Qt::BlockingQueuedConnection);
}

void QtAudioOut::Pump() {
  if (sink_ == nullptr || device_ == nullptr) return;
  std::lock_guard lock(mu_);
  const qsizetype room = sink_->bytesFree();
  if (room <= 0 || pending_.empty()) return;
  const qsizetype n = std::min<qsizetype>(room, static_cast<qsizetype>(pending_.size()));
  const qint64 written = device_->write(pending_.data(), n);
  if (written > 0) pending_.erase(0, static_cast<size_t>(written));
  if (pending_.empty()) changed_.notify_all();
}

void QtAudioOut::Release() {
  if (timer_ != nullptr) {
    timer_->stop();
    delete timer_;
    timer_ = nullptr;
  }
  if (sink_ != nullptr) {
    sink_->stop();
    delete sink_;
    sink_ = nullptr;
  }
  device_ = nullptr;
}

}  // namespace sn::console::gui
