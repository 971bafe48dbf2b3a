#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace sn::server {

// What the store scan reads of one stored recording besides its name and size. Texts are
// UTF-8; trailer texts keep the blanks that fill their slots.
struct RecordingTags {
  std::string number;
  std::string extensions;
  std::string callerId;
  std::string comment;
  bool keep = false;  // automatic deletion is off for it
  int partIndex = 0;  // 0 a whole call, k part k of a split transferred call
  uint32_t byteRate = 0;
  // False for the older layout without "fmt " at offset 12: tagged items after the RIFF
  // form and no trailer; its one extension is compared whole.
  bool hasTrailer = true;
};

// Reads the header and the tags of an open recording of `size` bytes, with a few
// positioned reads; the audio is never read. Every layout the store may hold: the "fmt "
// layout with its trailer in any of its three variants (TrailerVariantOf), and the older
// itemised layout. nullopt: the recording is not listed (shorter than
// its layout, a read error, a trailer without "NUM", an item running past the end of the
// file).
std::optional<RecordingTags> ReadRecordingTags(int fd, uint64_t size);

}  // namespace sn::server
