#pragma once
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <array>
#include <memory>
#include <string>

#include "console/gui/texted_dialog.h"
#include "console/playback/audio_out.h"
#include "console/playback/recording_player.h"

namespace sn::console::gui {

// The built-in player: a position bar, the media buttons and the elapsed time, over one
// downloaded recording. Not modal; closing it stops the media.
class PlayerWindow : public TextedDialog {
  Q_OBJECT
 public:
  enum class Button { kPlay, kPause, kStop, kNext, kPrev, kStep, kBack };
  static constexpr int kButtonCount = 7;

  explicit PlayerWindow(std::unique_ptr<AudioOut> out, QWidget* parent = nullptr);
  ~PlayerWindow() override;

  // Takes the decoded recording, plays it from the start and shows the window centred on
  // `over`.
  void PlayRecording(DecodedRecording media, QWidget* over);
  // Stops and closes the media; errors are of no interest here.
  void CloseMedia();

  // A media button: the window's own part, then the button's standard action.
  void Press(Button button);
  // Every second: the bar and the time follow the media; at the end the bar goes back.
  void Tick();
  // A move of the bar by the user, at x within the bar: seeks there and plays.
  void SeekAtBarX(int x);

  QSlider* bar() const { return bar_; }
  QLabel* timeLabel() const { return time_; }
  QPushButton* button(Button b) const { return buttons_[static_cast<int>(b)]; }
  QTimer* timer() { return &timer_; }
  RecordingPlayer& media() { return *media_; }

  void done(int result) override;

 signals:
  // The last play found no audio output, so the recording is not heard.
  void noAudioOutput();

 private:
  void MoveBarQuietly(int value);
  void ShowTime();

  std::unique_ptr<AudioOut> out_;
  std::unique_ptr<RecordingPlayer> media_;
  QSlider* bar_;
  QLabel* time_;
  std::array<QPushButton*, kButtonCount> buttons_{};
  QTimer timer_;
  // A change of the bar is the user's only while armed; the code's own moves disarm it.
  bool trackChangeArmed_ = false;
};

}  // namespace sn::console::gui
