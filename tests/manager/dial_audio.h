#pragma once
// Test audio for the digit detectors: 8-bit unsigned PCM at 8000 samples per second, 128 the
// zero line.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace sn::test {

using Samples = std::vector<std::uint8_t>;

// count samples of the zero line.
Samples Quiet(std::size_t count);

// Adds the sum of sines of the given frequencies, each of amplitude, to samples [start,
// start + count), rounded and kept within 0-255. The sines start at phase 0 at start.
void AddTones(Samples& samples, std::size_t start, std::size_t count,
              std::initializer_list<double> frequencies, double amplitude);

// One block of 240 samples of the sum of sines of amplitude 60.
Samples ToneBlock(std::initializer_list<double> frequencies, double amplitude = 60);

// A key press whose loud samples are placed exactly: quiet sines (amplitude 50 each, so never
// above 235) over [start, start + span], with samples of 255 at start, every 100 after it, and
// at start + span.
void AddMarkedBurst(Samples& samples, std::size_t start, std::size_t span, double rowHz,
                    double columnHz);

// A key press as a telephone sends it: two sines of amplitude 64 for count samples.
void AddKeyPress(Samples& samples, std::size_t start, std::size_t count, char key);

// count dial pulses from start, spacing samples apart: each a peak of 250 falling strictly to 10.
void AddPulses(Samples& samples, std::size_t start, int count, std::size_t spacing = 800);

// A VB spool recording: the 44-byte PCM mono header of 8000 samples per second, then audio.
void WriteVbRecording(const std::string& path, const Samples& audio);

}  // namespace sn::test
