#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sn::test {

// Audio as an independent decoder reads it: interleaved 16-bit frames.
struct DecodedAudio {
  bool ok = false;
  std::string error;
  int channels = 0;
  int sampleRate = 0;
  std::vector<int16_t> samples;
  size_t frames() const { return channels > 0 ? samples.size() / channels : 0; }
};

// Whether the oracles were built in (libsndfile and libmpg123 found).
bool HaveAudioOracles();
// A WAV file through libsndfile (PCM, A-law, mu-law, IMA ADPCM, GSM 6.10).
DecodedAudio DecodeWavWithSndfile(const std::string& path);
// An MPEG audio stream (the bytes of a WAV data chunk) through libmpg123.
DecodedAudio DecodeMpegWithMpg123(const std::string& bytes);

// Signal-to-noise ratio in dB of `decoded` against `reference` (same channel layout), taking
// the decoded signal delayed by the lag in [0, maxLag] frames that fits best (codecs with
// look-ahead or priming delay the audio). Compares the frames both cover after the lag, less
// `skipFrames` at the start (a codec's start-up) and the same at the end.
double SnrDb(const std::vector<int16_t>& reference, const std::vector<int16_t>& decoded,
             int channels, size_t maxLag, size_t skipFrames, size_t* bestLag = nullptr);

}  // namespace sn::test
