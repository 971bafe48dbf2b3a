#pragma once
#include <QObject>
#include <condition_variable>
#include <mutex>
#include <string>

#include "console/playback/audio_out.h"

class QThread;
class QAudioSink;
class QIODevice;
class QTimer;

namespace sn::console::gui {

// AudioOut over Qt Multimedia: the QAudioSink lives on a thread of its own that owns it;
// Write hands the block over and returns once the sink has taken it.
class QtAudioOut : public AudioOut {
 public:
  QtAudioOut();
  ~QtAudioOut() override;

  bool Open(const AudioOutFormat& format, std::chrono::milliseconds timeout) override;
  void Write(std::string_view pcm) override;
  void Reset() override;
  void Close() override;

 private:
  void Pump();     // audio thread: moves pending bytes into the sink as it has room
  void Release();  // audio thread: stops and frees the sink

  QThread* thread_ = nullptr;
  QObject* context_ = nullptr;  // lives on thread_
  QAudioSink* sink_ = nullptr;  // only touched on thread_
  QIODevice* device_ = nullptr;
  QTimer* timer_ = nullptr;

  std::mutex mu_;
  std::condition_variable changed_;
  std::string pending_;
  bool reset_ = false;
  bool open_ = false;
};

}  // namespace sn::console::gui
