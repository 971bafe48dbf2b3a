#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/audio/audio_format.h"

namespace sn {

// Results of encoder calls. The numbers are what the conversion log prints after "код".
enum class EncoderStatus : uint32_t {
  kOk = 0,
  kUnsupported = 1,  // a format (tag, rate, channels, bits, block layout) this build cannot write
  kNotOpen = 2,      // Encode/Flush before a successful Open, or after a failure
  kCodecError = 3,   // the codec library refused (creation, parameters, encoding)
  kSinkError = 4,    // the output sink did not take the bytes
  kBadInput = 5,     // null samples with a non-zero count
};

// Where encoded bytes go. Returns false when the bytes could not be taken (disk full, ...).
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual bool Write(const uint8_t* data, size_t size) = 0;
};

// A streaming encoder: fed any number of 16-bit frames (interleaved, the format's channel
// count) in any chunking, it writes whole codec units to the sink as soon as they are
// complete and carries the samples a unit leaves over into the next call. Flush() writes what
// is left (see each codec for how a last partial unit is completed) and ends the stream.
// Failures are returned, never thrown; after a failure the encoder refuses further calls.
// The format is the storage format as held (the record and its format-specific bytes).
class AudioEncoder {
 public:
  virtual ~AudioEncoder() = default;
  virtual EncoderStatus Open(const StoredAudioFormat& format, ByteSink& sink) = 0;
  virtual EncoderStatus Encode(const int16_t* samples, size_t frames) = 0;
  virtual EncoderStatus Flush() = 0;
  // Bytes of working buffers the encoder holds at most, whatever the stream's length.
  virtual size_t BufferBytes() const = 0;
};

// The encoder for a format, or nullptr when this build cannot write it. The format is checked
// completely only by Open().
std::unique_ptr<AudioEncoder> MakeAudioEncoder(const StoredAudioFormat& format);
// Whether MakeAudioEncoder(format) gives an encoder whose Open(format) accepts the format.
bool CanEncode(const StoredAudioFormat& format);

// The per-codec makers behind MakeAudioEncoder.
std::unique_ptr<AudioEncoder> MakePcmEncoder();
std::unique_ptr<AudioEncoder> MakeG711Encoder();
std::unique_ptr<AudioEncoder> MakeImaAdpcmEncoder();
std::unique_ptr<AudioEncoder> MakeGsmEncoder();
std::unique_ptr<AudioEncoder> MakeMp3Encoder();

}  // namespace sn
