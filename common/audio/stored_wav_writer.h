#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/audio/audio_encoder.h"
#include "common/audio/audio_format.h"

namespace sn {

// A converted recording as the store keeps it (little-endian, f = 18 + extra size):
//   0 "RIFF", 4 RIFF size = f + data size + 20, 8 "WAVE", 12 "fmt ", 16 f,
//   20 the format (tag, channels, samples/s, bytes/s, align, bits, extra size, extra bytes;
//   the extra size written is the count of extra bytes, so the chunk reads back whole),
//   20 + f "data", 24 + f data size, 28 + f the audio; no other chunk. A trailer may follow
//   the audio; it counts in neither size.
class StoredWavWriter final : public ByteSink {
 public:
  StoredWavWriter() = default;
  ~StoredWavWriter() override;  // closes the file if still open; never removes it
  StoredWavWriter(const StoredWavWriter&) = delete;
  StoredWavWriter& operator=(const StoredWavWriter&) = delete;

  // The header bytes for a format and data size.
  static std::string Header(const StoredAudioFormat& format, uint32_t dataSize);

  // Creates `path`, which must not exist (O_EXCL), and writes the header with the given
  // placeholder data size. False on failure (error() tells why).
  bool Create(const std::string& path, const StoredAudioFormat& format,
              uint32_t placeholderDataSize);
  // Appends audio; counts into the data size. False when the bytes were not all written or
  // the data would no longer fit the 32-bit size fields.
  bool Write(const uint8_t* data, size_t size) override;
  // Writes the real sizes into the header, appends `trailer` (bytes as they go into the file),
  // syncs and closes. False on any failure.
  bool Finish(const std::string& trailer);
  // Closes without finishing (the caller removes the file).
  void Abandon();

  uint32_t dataBytes() const { return static_cast<uint32_t>(dataBytes_); }
  size_t formatLength() const { return formatLength_; }
  int error() const { return error_; }
  // Bytes of the one write buffer (fixed, whatever the length of the audio).
  size_t bufferBytes() const { return buffer_.capacity(); }
  static constexpr size_t kBufferBytes = 65536;

 private:
  bool WriteAll(const void* data, size_t size);
  bool Drain();
  bool WriteAt(uint64_t offset, uint32_t value);

  int fd_ = -1;
  size_t formatLength_ = 0;
  uint64_t dataBytes_ = 0;
  int error_ = 0;
  std::vector<uint8_t> buffer_;  // audio not yet written, at most kBufferBytes
};

}  // namespace sn
