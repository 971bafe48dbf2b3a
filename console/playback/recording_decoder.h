#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/playback/audio_out.h"

namespace sn::console {

// Where the audio of a stored recording lies: the format chunk and the audio bytes, the
// tag trailer after them left out.
struct StoredAudioLayout {
  std::string_view format;  // the "fmt " chunk's bytes
  std::string_view audio;   // the "data" chunk's audio
};

// Finds the chunks of a stored recording in any chunk order. The audio ends where the
// data chunk says, but never runs into the trailer or past the file's end (a header whose
// size was never finished claims more). Empty on success, else why.
std::string FindStoredAudio(std::string_view file, StoredAudioLayout& out);

// A recording decoded for playing: interleaved signed 16-bit little-endian frames.
struct DecodedRecording {
  AudioOutFormat format{1, 8000, 16};
  std::string pcm;
  size_t frames() const { return pcm.size() / (static_cast<size_t>(format.channels) * 2); }
  int64_t LengthMs() const {
    return format.sampleRate > 0 ? static_cast<int64_t>(frames()) * 1000 / format.sampleRate : 0;
  }
};

// Decoded audio beyond this is refused rather than held in memory (about 9 hours of stereo).
constexpr size_t kMaxDecodedBytes = size_t{1} << 30;

// Decodes every storage format the system writes: PCM, A-law and mu-law, IMA ADPCM and
// GSM 6.10 through libsndfile, MPEG layer 3 through libmpg123. Empty on success, else why.
std::string DecodeRecording(std::string_view file, DecodedRecording& out);
// The same for a file on disk.
std::string DecodeRecordingFile(const std::string& path, DecodedRecording& out);

}  // namespace sn::console
