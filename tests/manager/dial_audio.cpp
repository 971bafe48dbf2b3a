#include "dial_audio.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <stdexcept>

namespace sn::test {

Samples Quiet(std::size_t count) {
  return Samples(count, 128);
}

void AddTones(Samples& samples, std::size_t start, std::size_t count,
              std::initializer_list<double> frequencies, double amplitude) {
  for (std::size_t n = 0; n < count && start + n < samples.size(); ++n) {
    double v = static_cast<double>(samples[start + n]);
    for (const double f : frequencies) {
      v += amplitude * std::sin(2 * std::numbers::pi * f * static_cast<double>(n) / 8000.0);
    }
    samples[start + n] = static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
  }
}

Samples ToneBlock(std::initializer_list<double> frequencies, double amplitude) {
  Samples block = Quiet(240);
  AddTones(block, 0, block.size(), frequencies, amplitude);
  return block;
}

void AddMarkedBurst(Samples& samples, std::size_t start, std::size_t span, double rowHz,
                    double columnHz) {
  AddTones(samples, start, span + 1, {rowHz, columnHz}, 50);
  for (std::size_t at = 0; at < span; at += 100) samples.at(start + at) = 255;
  samples.at(start + span) = 255;
}

void AddKeyPress(Samples& samples, std::size_t start, std::size_t count, char key) {
  static const std::string keys = "123a456b789c*0#d";
  static const double rows[] = {697, 770, 852, 941};
  static const double columns[] = {1209, 1336, 1477, 1633};
  const auto at = keys.find(key);
  if (at == std::string::npos) throw std::invalid_argument("no such key");
  AddTones(samples, start, count, {rows[at / 4], columns[at % 4]}, 64);
}

void AddPulses(Samples& samples, std::size_t start, int count, std::size_t spacing) {
  static const std::uint8_t pulse[] = {250, 200, 150, 100, 50, 10};
  for (int k = 0; k < count; ++k) {
    const std::size_t at = start + static_cast<std::size_t>(k) * spacing;
    std::copy(std::begin(pulse), std::end(pulse), samples.begin() + static_cast<long>(at));
  }
}

namespace {
void PutLe(std::string& out, std::uint32_t value, int width) {
  for (int i = 0; i < width; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}
}  // namespace

void WriteVbRecording(const std::string& path, const Samples& audio) {
  const auto dataSize = static_cast<std::uint32_t>(audio.size());
  std::string bytes = "RIFF";
  PutLe(bytes, dataSize + 36, 4);
  bytes += "WAVEfmt ";
  PutLe(bytes, 16, 4);    // format chunk size
  PutLe(bytes, 1, 2);     // PCM
  PutLe(bytes, 1, 2);     // mono
  PutLe(bytes, 8000, 4);  // samples per second
  PutLe(bytes, 8000, 4);  // bytes per second
  PutLe(bytes, 1, 2);     // block align
  PutLe(bytes, 8, 2);     // bits per sample
  bytes += "data";
  PutLe(bytes, dataSize, 4);
  bytes.append(audio.begin(), audio.end());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace sn::test
