/*
 * Makes stored recordings for tests by passing generated tones through the real encoder and WAV
 * writer, with a call trailer at the end.
 */
#include "stored_recording_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "common/audio/audio_encoder.h"
#include "common/audio/stored_wav_writer.h"
#include "common/recording/recording_trailer.h"

namespace sn::test {

std::vector<int16_t> Tones(size_t frames, int channels) {
  std::vector<int16_t> s(frames * channels);
  for (size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      s[i * channels + c] = static_cast<int16_t>(
          12000 * std::sin(2 * std::numbers::pi * (500 + 300 * c) * i / 8000.0));
  return s;
}

std::string CallTrailer() {
  return RecordingTrailer(BuildTagText("5550101", "101 102", "5550199"));
}

bool WriteStoredRecording(const std::string& path, const StoredAudioFormat& format,
                          const std::vector<int16_t>& audio, const std::string& trailer) {
  auto encoder = MakeAudioEncoder(format);
  StoredWavWriter writer;
  // The order matters: the file exists before the encoder opens on it, and Flush hands over the
  // last audio before Finish adds the trailer. The first failure skips the rest. Encode counts
  // frames, not samples.
  const bool ok =
      encoder != nullptr && writer.Create(path, format, 0) &&
      encoder->Open(format, writer) == EncoderStatus::kOk &&
      encoder->Encode(audio.data(), audio.size() / format.record.channels) == EncoderStatus::kOk &&
      encoder->Flush() == EncoderStatus::kOk && writer.Finish(trailer);
  EXPECT_TRUE(ok) << "the fixture " << path << " was not written";
  return ok;
}

}  // namespace sn::test
