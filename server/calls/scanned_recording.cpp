#include "server/calls/scanned_recording.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "common/recording/recording_trailer.h"
#include "common/text/text_codec.h"
#include "server/calls/trailer_variant.h"

namespace sn::server {
namespace {

// Offsets of the header, 0-based.
constexpr uint64_t kLayoutByte = 12;  // 'f' of "fmt ": the current layout
constexpr uint64_t kFmtByteRate = 28;
constexpr uint64_t kItemsMark = 36;      // 'I': the older layout holds items
constexpr uint64_t kItemsByteRate = 52;  // the older layout without items
constexpr uint64_t kFirstItemLength = 52;
constexpr uint64_t kHeadBytes = 56;

// Widths the older layout's items are cut to.
constexpr size_t kItemCommentWidth = 100;
constexpr size_t kItemNumberWidth = 35;
constexpr size_t kItemExtensionWidth = 28;
constexpr uint32_t kDirectionDialled = 2;

// Bytes [from, from + n) of the file; false when they lie past its end or the read fails.
bool ReadAt(int fd, uint64_t size, uint64_t from, size_t n, char* out) {
  if (from > size || n > size - from) return false;
  size_t got = 0;
  while (got < n) {
    const ssize_t r = ::pread(fd, out + got, n - got, static_cast<off_t>(from + got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    got += static_cast<size_t>(r);
  }
  return true;
}

uint32_t U32At(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
         static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
}

// A text of 1251 bytes up to its first zero byte, in UTF-8.
std::string TextOf(std::string_view bytes) {
  return Cp1251ToUtf8(bytes.substr(0, bytes.find('\0')));
}

// The 1-based slot [first..last] of the trailer.
std::string Slot(const std::string& trailer, size_t first, size_t last) {
  return TextOf(std::string_view(trailer).substr(first - 1, last - first + 1));
}

std::optional<RecordingTags> ReadFmtLayout(int fd, uint64_t size, const char* head) {
  if (size < std::max<uint64_t>(kTrailerLength, kFmtByteRate + 4)) return std::nullopt;
  std::string t(kTrailerLength, '\0');
  if (!ReadAt(fd, size, size - kTrailerLength, kTrailerLength, t.data())) return std::nullopt;
  if (t.compare(1, 3, "NUM") != 0) return std::nullopt;

  RecordingTags tags;
  tags.byteRate = U32At(head + kFmtByteRate);
  tags.keep = t[0] != kKeepAllowDelete;
  const char at40 = t[kTrailerZeroPosition - 1];
  const TrailerVariant variant = TrailerVariantOf(t);
  if (variant == TrailerVariant::kShortNumber) {
    // An older trailer with a 28-character number: "ICMT" at 33, the slots shifted.
    tags.number = Slot(t, 5, 32);
    tags.extensions = Slot(t, 37, 64);
    tags.callerId = Slot(t, 69, 96);
    tags.comment = Slot(t, 101, 200);
  } else if (variant == TrailerVariant::kSwapped) {
    // An older trailer with the comment and extension slots exchanged.
    tags.number = Slot(t, 5, 39);
    tags.extensions = Slot(t, 44, 71);
    tags.callerId = Slot(t, 76, 103);
    tags.comment = Slot(t, 108, 200);
  } else {
    tags.number = Slot(t, 5, 39);
    tags.comment = Slot(t, 44, 71);
    tags.callerId = Slot(t, 76, 103);
    tags.extensions = Slot(t, 108, 200);
    tags.partIndex = static_cast<signed char>(at40);
  }
  return tags;
}

// Reads one item of the older layout at `at`: a 32-bit length, then that many bytes, of
// which the first `width` are kept. Moves `at` past the item.
std::optional<std::string> ReadItem(int fd, uint64_t size, uint64_t& at, size_t width) {
  char lengthBytes[4];
  if (!ReadAt(fd, size, at, 4, lengthBytes)) return std::nullopt;
  const uint64_t length = U32At(lengthBytes);
  at += 4;
  // The whole item must lie within the file, however large its length field claims it is.
  if (length > size - at) return std::nullopt;
  std::string bytes(std::min<uint64_t>(length, width), '\0');
  if (!ReadAt(fd, size, at, bytes.size(), bytes.data())) return std::nullopt;
  at += length;
  if (length == 0) return std::string(" ");
  return TextOf(bytes);
}

std::optional<uint32_t> ReadU32(int fd, uint64_t size, uint64_t at) {
  char bytes[4];
  if (!ReadAt(fd, size, at, 4, bytes)) return std::nullopt;
  return U32At(bytes);
}

std::optional<RecordingTags> ReadItemLayout(int fd, uint64_t size, const char* head) {
  if (size < kHeadBytes) return std::nullopt;
  RecordingTags tags;
  tags.hasTrailer = false;
  if (head[kItemsMark] != 'I') {
    tags.byteRate = U32At(head + kItemsByteRate);
    tags.number = tags.callerId = tags.comment = tags.extensions = " ";
    return tags;
  }
  uint64_t at = kFirstItemLength;
  const auto comment = ReadItem(fd, size, at, kItemCommentWidth);
  if (!comment) return std::nullopt;
  // 8 bytes, the direction, 4 bytes, then the telephone number.
  const auto direction = ReadU32(fd, size, at + 8);
  at += 16;
  const auto phone = direction ? ReadItem(fd, size, at, kItemNumberWidth) : std::nullopt;
  if (!phone) return std::nullopt;
  at += 4;  // 4 bytes, then the extension
  const auto extension = ReadItem(fd, size, at, kItemExtensionWidth);
  if (!extension) return std::nullopt;
  const auto byteRate = ReadU32(fd, size, at + 24);  // after 24 more bytes
  if (!byteRate) return std::nullopt;

  tags.comment = *comment;
  if (*direction == kDirectionDialled) {
    tags.number = *phone;
    tags.callerId = " ";
  } else {
    tags.number = " ";
    tags.callerId = *phone;
  }
  tags.extensions = *extension;
  tags.byteRate = *byteRate;
  return tags;
}

}  // namespace

std::optional<RecordingTags> ReadRecordingTags(int fd, uint64_t size) {
  char head[kHeadBytes] = {};
  const size_t headBytes = static_cast<size_t>(std::min<uint64_t>(size, kHeadBytes));
  if (headBytes <= kLayoutByte || !ReadAt(fd, size, 0, headBytes, head)) return std::nullopt;
  return head[kLayoutByte] == 'f' ? ReadFmtLayout(fd, size, head) : ReadItemLayout(fd, size, head);
}

}  // namespace sn::server
