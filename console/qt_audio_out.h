#pragma once
#include <QObject>
#include <QTimer>
#include <memory>
#include <string>

#include "console/audio_out.h"

class QAudioSink;
class QIODevice;

namespace sn::console {

// AudioOut over Qt Multimedia's QAudioSink on the default output device. Samples wait in a
// queue and are fed as the device takes them, so Write never blocks. Lives on a thread with
// an event loop (the GUI thread or a thread of its own).
class QtAudioOut : public QObject, public AudioOut {
 public:
  QtAudioOut();
  ~QtAudioOut() override;
  bool Open(const PcmFormat& format) override;
  void Write(std::span<const int16_t> samples) override;
  void SetPaused(bool paused) override;
  void Stop() override;
  int64_t PlayedFrames() const override;

 private:
  void Feed();

  std::unique_ptr<QAudioSink> sink_;
  QIODevice* device_ = nullptr;
  std::string queued_;  // bytes not yet taken by the device
  PcmFormat format_;
  QTimer feeder_;
};

}  // namespace sn::console
