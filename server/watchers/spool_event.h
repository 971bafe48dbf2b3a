#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/folder_watcher.h"

namespace sn::server {

// What one change in TempData means to the data server. Names are measured in their 1251
// bytes: a recording's name is longer than 40 bytes and holds its serial at 22-36 and its
// channel from 40 to the byte before ".wav"; the manager's parts ("1") are not recordings.
struct SpoolEvent {
  enum class Kind {
    kIgnored,
    kStarted,   // a recording was created: "b"
    kFinished,  // a recording got a new name: "d"
    kGrowing,   // a recording was written (counts only while the first scan lasts)
    kNotice,    // a new-call notice "play<N>" was written
  };
  Kind kind = Kind::kIgnored;
  char state = 0;       // the name's first character
  std::string serial;   // UTF-8, as written
  std::string channel;  // UTF-8, as written
};

SpoolEvent ClassifySpoolEvent(const FolderEvent& event);

// "play" followed by one or two digits: the manager numbers its notices 0 to 89.
bool IsPlayNoticeName(std::string_view name);

// A recording's name (longer than 40 bytes in 1251, not a part): its serial and channel.
std::optional<SpoolEvent> RecordingOfName(const std::string& name);

// The channel text as a number, when it is one of 0 to 255.
std::optional<uint8_t> ChannelNumber(std::string_view channel);

}  // namespace sn::server
