#include "server/watchers/spool_event.h"

#include <algorithm>

#include "common/recording/spool_name.h"
#include "common/text/text_codec.h"

namespace sn::server {
namespace {

constexpr size_t kShortestRecordingName = 41;
constexpr size_t kSerialAt = 21;  // 0-based: positions 22-36
constexpr size_t kSerialLength = 15;
constexpr size_t kChannelAt = 39;       // 0-based: position 40
constexpr size_t kExtensionLength = 4;  // ".wav"

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

bool IsPlayNoticeName(std::string_view name) {
  constexpr std::string_view kPrefix = "play";
  if (name.size() < kPrefix.size() + 1 || name.size() > kPrefix.size() + 2) return false;
  if (name.substr(0, kPrefix.size()) != kPrefix) return false;
  const std::string_view number = name.substr(kPrefix.size());
  return std::all_of(number.begin(), number.end(), IsDigit);
}

std::optional<SpoolEvent> RecordingOfName(const std::string& name) {
  const std::string bytes = Utf8ToCp1251(name);
  // Parts, filing journals and hidden temporaries are the manager's own files, not recordings.
  if (bytes.size() < kShortestRecordingName || bytes[0] == kStatePart ||
      bytes[0] == kJournalState || bytes[0] == '.')
    return std::nullopt;
  SpoolEvent e;
  e.state = bytes[0];
  e.serial = Cp1251ToUtf8(std::string_view(bytes).substr(kSerialAt, kSerialLength));
  const size_t channelEnd = bytes.size() - kExtensionLength;
  if (channelEnd > kChannelAt)
    e.channel = Cp1251ToUtf8(std::string_view(bytes).substr(kChannelAt, channelEnd - kChannelAt));
  return e;
}

SpoolEvent ClassifySpoolEvent(const FolderEvent& event) {
  if (event.isFolder) return {};
  if (std::optional<SpoolEvent> recording = RecordingOfName(event.name)) {
    switch (event.kind) {
      case FolderEventKind::kAdded:
        recording->kind = SpoolEvent::Kind::kStarted;
        return *recording;
      case FolderEventKind::kRenamedTo:
        recording->kind = SpoolEvent::Kind::kFinished;
        return *recording;
      case FolderEventKind::kModified:
        recording->kind = SpoolEvent::Kind::kGrowing;
        return *recording;
      default:
        return {};  // removals and old names of renames
    }
  }
  if (event.kind == FolderEventKind::kModified && IsPlayNoticeName(event.name)) {
    SpoolEvent e;
    e.kind = SpoolEvent::Kind::kNotice;
    e.state = 'p';
    return e;
  }
  return {};
}

std::optional<uint8_t> ChannelNumber(std::string_view channel) {
  if (channel.empty() || channel.size() > 3 ||
      !std::all_of(channel.begin(), channel.end(), IsDigit))
    return std::nullopt;
  const int value = std::stoi(std::string(channel));
  if (value > 255) return std::nullopt;
  return static_cast<uint8_t>(value);
}

}  // namespace sn::server
