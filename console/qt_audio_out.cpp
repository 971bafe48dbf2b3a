#include "console/qt_audio_out.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>

namespace sn::console {

QtAudioOut::QtAudioOut() {
  feeder_.setInterval(20);
  QObject::connect(&feeder_, &QTimer::timeout, this, [this] { Feed(); });
}

QtAudioOut::~QtAudioOut() {
  Stop();
}

bool QtAudioOut::Open(const PcmFormat& format) {
  Stop();
  QAudioFormat f;
  f.setSampleRate(format.sampleRate);
  f.setChannelCount(format.channels);
  f.setSampleFormat(QAudioFormat::Int16);
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (device.isNull() || !device.isFormatSupported(f)) return false;
  sink_ = std::make_unique<QAudioSink>(device, f);
  device_ = sink_->start();
  if (device_ == nullptr) {
    sink_.reset();
    return false;
  }
  format_ = format;
  feeder_.start();
  return true;
}

void QtAudioOut::Write(std::span<const int16_t> samples) {
  if (!sink_) return;
  queued_.append(reinterpret_cast<const char*>(samples.data()), samples.size_bytes());
  Feed();
}

void QtAudioOut::Feed() {
  if (!sink_ || device_ == nullptr || queued_.empty()) return;
  const qint64 room = sink_->bytesFree();
  const qint64 n = std::min<qint64>(room, static_cast<qint64>(queued_.size()));
  if (n <= 0) return;
  const qint64 written = device_->write(queued_.data(), n);
  if (written > 0) queued_.erase(0, static_cast<size_t>(written));
}

void QtAudioOut::SetPaused(bool paused) {
  if (!sink_) return;
  if (paused)
    sink_->suspend();
  else
    sink_->resume();
}

void QtAudioOut::Stop() {
  feeder_.stop();
  queued_.clear();
  if (sink_) sink_->stop();
  sink_.reset();
  device_ = nullptr;
}

int64_t QtAudioOut::PlayedFrames() const {
  if (!sink_ || format_.sampleRate <= 0) return 0;
  return sink_->processedUSecs() * format_.sampleRate / 1000000;
}

}  // namespace sn::console
