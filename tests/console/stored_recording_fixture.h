#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "common/audio/audio_format.h"

namespace sn::test {

// Tones for a fixture: 500 Hz on the first channel, 800 Hz on the second, 8000 frames/s.
std::vector<int16_t> Tones(size_t frames, int channels);

// The trailer the manager puts after a call's audio, with a number, extensions and caller.
std::string CallTrailer();

// A stored recording as the manager writes it: the system's encoder for `format`, its WAV
// writer and `trailer` after the audio. False (with a test failure) when any step fails.
bool WriteStoredRecording(const std::string& path, const StoredAudioFormat& format,
                          const std::vector<int16_t>& audio, const std::string& trailer);

}  // namespace sn::test
