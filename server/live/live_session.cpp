#include "server/live/live_session.h"

#include <dirent.h>

#include "common/protocol/live_and_watchdog.h"
#include "common/recording/spool_header.h"
#include "common/recording/spool_name.h"
#include "common/settings/device_table.h"
#include "common/text/text_codec.h"
#include "server/watchers/spool_event.h"

namespace sn::server {
namespace {

// Names of 43 bytes or less hold no line after the serial.
constexpr size_t kLongestNameWithoutLine = 43;

RecordingTail TailOf(const std::string& serial) {
  const std::optional<Family> family = FamilyOfSerial(serial);
  return RecordingTail(LiveAudioBlockSize(serial), SpoolHeaderLength(family.value_or(Family::kVA)));
}

}  // namespace

LiveSession::LiveSession(std::string host, TcpStream back, ListenTarget target,
                         std::string tempDataDir, SpoolChanges& changes,
                         std::function<void(LiveSession&)> onEnded)
    : host_(std::move(host)),
      back_(std::move(back)),
      dir_(std::move(tempDataDir)),
      changes_(changes),
      onEnded_(std::move(onEnded)),
      target_(std::move(target)),
      retargeted_(true) {
  subscription_ = changes_.Subscribe([this](const FolderEvent& e) { OnChange(e); });
  thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
}

LiveSession::~LiveSession() {
  changes_.Unsubscribe(subscription_);
  RequestStop();
  thread_ = {};
}

void LiveSession::Retarget(ListenTarget target) {
  std::lock_guard lock(mu_);
  target_ = std::move(target);
  retargeted_ = true;
  wake_.notify_one();
}

void LiveSession::RequestStop() {
  // Ended already when "s" is answered: an "l" right after it starts a new stream.
  ended_ = true;
  thread_.request_stop();
  std::lock_guard lock(mu_);
  wake_.notify_one();
}

void LiveSession::OnChange(const FolderEvent& event) {
  std::lock_guard lock(mu_);
  if (event.kind == FolderEventKind::kOverflow)
    relist_ = true;
  else if (event.kind == FolderEventKind::kModified && !event.isFolder)
    written_.push_back(event.name);
  else
    return;
  wake_.notify_one();
}

void LiveSession::Run(std::stop_token stop) {
  while (!stop.stop_requested()) {
    std::deque<std::string> written;
    bool relist = false;
    {
      std::unique_lock lock(mu_);
      wake_.wait_for(lock, stop, kHangUpCheck,
                     [&] { return !written_.empty() || relist_ || retargeted_; });
      if (stop.stop_requested()) break;
      if (retargeted_) {
        streaming_ = target_;
        tail_.emplace(TailOf(streaming_.serial));
        retargeted_ = false;
      }
      written.swap(written_);
      relist = relist_;
      relist_ = false;
    }
    if (back_.PeerHungUp()) break;  // the console went away: nobody listens
    bool sent = true;
    for (const std::string& name : written) sent = sent && Stream(name);
    if (sent && relist) sent = StreamTargetOfListing();
    if (!sent) break;
  }
  // Its record is gone before the console sees the connection close.
  ended_ = true;
  if (onEnded_) onEnded_(*this);
  back_.Close();
  done_ = true;
}

bool LiveSession::Stream(const std::string& name) {
  if (Utf8ToCp1251(name).size() <= kLongestNameWithoutLine) return true;
  const std::optional<SpoolEvent> recording = RecordingOfName(name);
  // Only the service's growing recordings: a manager's part would replay old audio.
  if (!recording || recording->state != kStateRecording) return true;
  if (recording->serial != streaming_.serial || recording->channel != streaming_.line) return true;
  const std::optional<std::string> block = tail_->Next(dir_ + "/" + name);
  if (!block) return true;
  try {
    back_.WriteAll(block->data(), block->size());
  } catch (const TcpError&) {
    return false;
  }
  return true;
}

bool LiveSession::StreamTargetOfListing() {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(dir_.c_str())) {
    while (const dirent* e = ::readdir(dir)) names.emplace_back(e->d_name);
    ::closedir(dir);
  }
  for (const std::string& name : names)
    if (!Stream(name)) return false;
  return true;
}

}  // namespace sn::server
