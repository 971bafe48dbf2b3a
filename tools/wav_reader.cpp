/*
 * Loads a whole WAVE file into memory, walks its chunks in file order and decodes the first data
 * chunk into two 16-bit channels. The sample layout comes from the format chunk, which must
 * therefore stand before the data. Le16 and Le32 check no bounds, so the walk tests the sizes
 * before it calls them. Fail turns a refusal into nullopt and a message that begins with the path.
 */
#include "tools/wav_reader.h"

#include <fstream>
#include <iterator>

#include "tools/alaw.h"

namespace sn::tools {
namespace {

// Each byte goes through uint8_t first, since a signed char of 0x80 or more would fill the higher
// bits with ones. Bytes 40 1F 00 00 give 0x1F40, which is 8000.
uint32_t Le32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}
uint16_t Le16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

std::optional<StereoAudio> Fail(std::string* error, const std::string& path, const char* why) {
  if (error) *error = path + ": " + why;
  return std::nullopt;
}

}  // namespace

std::optional<StereoAudio> ReadWavAudio(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(error, path, "cannot be opened");
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
    return Fail(error, path, "is not a WAVE file");

  uint16_t tag = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  bool haveFormat = false;
  size_t pos = 12;
  while (pos + 8 <= bytes.size()) {
    const std::string id = bytes.substr(pos, 4);
    const uint64_t size = Le32(bytes, pos + 4);
    const size_t body = pos + 8;
    if (id == "fmt ") {
      // The sixteen bytes must be both declared and present, since the reads below reach body +
      // 15.
      if (size < 16 || body + 16 > bytes.size())
        return Fail(error, path, "has a short format chunk");
      tag = Le16(bytes, body);
      channels = Le16(bytes, body + 2);
      rate = Le32(bytes, body + 4);
      bits = Le16(bytes, body + 14);
      haveFormat = true;
    } else if (id == "data") {
      if (!haveFormat) return Fail(error, path, "has data before its format");
      if (rate != 8000) return Fail(error, path, "is not 8000 samples per second");
      // Ruling out zero channels also keeps the frame count below from dividing by zero.
      if (channels != 1 && channels != 2) return Fail(error, path, "is neither mono nor stereo");
      const bool pcm16 = tag == 1 && bits == 16;
      const bool pcm8 = tag == 1 && bits == 8;
      const bool alaw = tag == 6 && bits == 8;
      if (!pcm16 && !pcm8 && !alaw) return Fail(error, path, "is not 8-bit or 16-bit PCM or A-law");
      // A size that runs past the end (a file still growing) is cut to what is there.
      const size_t available = std::min<uint64_t>(size, bytes.size() - body);
      const size_t sampleBytes = pcm16 ? 2 : 1;
      // Whole frames only: 7 bytes of 16-bit stereo give 7 / 4 = 1 frame, and the last 3 bytes are
      // dropped.
      const size_t frames = available / (sampleBytes * channels);
      StereoAudio audio;
      audio.first.resize(frames);
      audio.second.resize(frames);
      for (size_t f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
          const size_t at = body + (f * channels + c) * sampleBytes;
          int16_t v;
          if (pcm16) {
            v = static_cast<int16_t>(Le16(bytes, at));
          } else if (pcm8) {
            // 8-bit PCM is unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
            // 32512.
            v = static_cast<int16_t>((static_cast<uint8_t>(bytes[at]) - 128) << 8);
          } else {
            v = AlawToLinear(static_cast<uint8_t>(bytes[at]));
          }
          (c == 0 ? audio.first : audio.second)[f] = v;
        }
        if (channels == 1) audio.second[f] = audio.first[f];
      }
      return audio;
    }
    // Chunks are padded to an even length, so a chunk of 5 bytes moves the position on by 6.
    pos = body + size + (size & 1);
  }
  return Fail(error, path, "has no data chunk");
}

}  // namespace sn::tools
