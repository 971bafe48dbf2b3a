#include "console/playback/recording_decoder.h"

#include <mpg123.h>
#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "common/audio/audio_format.h"
#include "common/recording/recording_trailer.h"

namespace sn::console {
namespace {

constexpr size_t kMaxFileBytes = size_t{1} << 30;

uint32_t U32At(std::string_view s, size_t at) {
  const auto* b = reinterpret_cast<const unsigned char*>(s.data() + at);
  return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
         static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
}

void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The trailer is recognised by its "NUM" mark, as the store scan does.
bool EndsWithTrailer(std::string_view file, size_t audioStart) {
  if (file.size() < audioStart + kTrailerLength) return false;
  return file.substr(file.size() - kTrailerLength + 1, 3) == "NUM";
}

// --- libsndfile over memory ---

struct MemoryFile {
  std::string_view bytes;
  sf_count_t at = 0;
};

sf_count_t MemLength(void* user) {
  return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size());
}

sf_count_t MemSeek(sf_count_t offset, int whence, void* user) {
  auto* m = static_cast<MemoryFile*>(user);
  const auto size = static_cast<sf_count_t>(m->bytes.size());
  sf_count_t to = offset;
  if (whence == SEEK_CUR) to = m->at + offset;
  if (whence == SEEK_END) to = size + offset;
  m->at = std::clamp<sf_count_t>(to, 0, size);
  return m->at;
}

sf_count_t MemRead(void* out, sf_count_t count, void* user) {
  auto* m = static_cast<MemoryFile*>(user);
  const sf_count_t n =
      std::clamp<sf_count_t>(static_cast<sf_count_t>(m->bytes.size()) - m->at, 0, count);
  std::memcpy(out, m->bytes.data() + m->at, static_cast<size_t>(n));
  m->at += n;
  return n;
}

sf_count_t MemWrite(const void*, sf_count_t, void*) {
  return 0;
}

sf_count_t MemTell(void* user) {
  return static_cast<MemoryFile*>(user)->at;
}

// A WAV image of just the format and the audio, sizes exact, so that neither the trailer
// nor a stale size reaches the decoder.
std::string PlainWav(const StoredAudioLayout& layout) {
  std::string w;
  const auto fmt = static_cast<uint32_t>(layout.format.size());
  const auto data = static_cast<uint32_t>(layout.audio.size());
  const uint32_t fmtPad = fmt & 1;
  w.reserve(28 + fmt + fmtPad + data);
  w += "RIFF";
  Put32(w, 20 + fmt + fmtPad + data);
  w += "WAVEfmt ";
  Put32(w, fmt);
  w += layout.format;
  if (fmtPad) w.push_back('\0');
  w += "data";
  Put32(w, data);
  w += layout.audio;
  return w;
}

std::string DecodeWithSndfile(const StoredAudioLayout& layout, DecodedRecording& out) {
  const std::string image = PlainWav(layout);
  MemoryFile file{image};
  SF_VIRTUAL_IO io{MemLength, MemSeek, MemRead, MemWrite, MemTell};
  SF_INFO info{};
  SNDFILE* f = sf_open_virtual(&io, SFM_READ, &info, &file);
  if (f == nullptr) return std::string("the recording cannot be decoded: ") + sf_strerror(nullptr);
  const std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> closer(f, sf_close);
  if (info.channels < 1 || info.channels > 2 || info.samplerate <= 0)
    return "the recording's format cannot be played";
  out.format = {info.channels, info.samplerate, 16};
  out.pcm.clear();
  constexpr sf_count_t kChunkFrames = 8192;
  std::vector<int16_t> chunk(static_cast<size_t>(kChunkFrames * info.channels));
  for (;;) {
    const sf_count_t got = sf_readf_short(f, chunk.data(), kChunkFrames);
    if (got <= 0) break;
    const size_t bytes = static_cast<size_t>(got * info.channels) * 2;
    if (out.pcm.size() + bytes > kMaxDecodedBytes) return "the recording is too long to play";
    // Little-endian like the device expects; this build runs on little-endian machines.
    out.pcm.append(reinterpret_cast<const char*>(chunk.data()), bytes);
  }
  return {};
}

// --- libmpg123 ---

std::string DecodeWithMpg123(std::string_view stream, DecodedRecording& out) {
  int err = 0;
  mpg123_handle* mh = mpg123_new(nullptr, &err);
  if (mh == nullptr) return "the MPEG decoder cannot start";
  const std::unique_ptr<mpg123_handle, void (*)(mpg123_handle*)> closer(mh, mpg123_delete);
  mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  // 16-bit output at whatever rate and channel count the stream has.
  mpg123_format_none(mh);
  const long* rates = nullptr;
  size_t rateCount = 0;
  mpg123_rates(&rates, &rateCount);
  for (size_t i = 0; i < rateCount; ++i)
    mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  if (mpg123_open_feed(mh) != MPG123_OK) return "the MPEG decoder cannot start";

  out.pcm.clear();
  bool formatKnown = false;
  std::vector<unsigned char> buffer(65536);
  const auto* in = reinterpret_cast<const unsigned char*>(stream.data());
  bool fed = false;
  for (;;) {
    size_t done = 0;
    const int r = mpg123_decode(mh, fed ? nullptr : in, fed ? 0 : stream.size(), buffer.data(),
                                buffer.size(), &done);
    fed = true;
    if (r == MPG123_NEW_FORMAT) {
      long rate = 0;
      int channels = 0, encoding = 0;
      mpg123_getformat(mh, &rate, &channels, &encoding);
      if (channels < 1 || channels > 2 || rate <= 0)
        return "the recording's format cannot be played";
      if (formatKnown && (channels != out.format.channels || rate != out.format.sampleRate))
        return "the recording changes its format";
      out.format = {channels, static_cast<int>(rate), 16};
      formatKnown = true;
    }
    if (out.pcm.size() + done > kMaxDecodedBytes) return "the recording is too long to play";
    out.pcm.append(reinterpret_cast<const char*>(buffer.data()), done);
    if (r == MPG123_NEED_MORE || r == MPG123_DONE) break;
    if (r != MPG123_OK && r != MPG123_NEW_FORMAT)
      return std::string("the recording cannot be decoded: ") + mpg123_plain_strerror(r);
  }
  if (!formatKnown) return "the recording holds no MPEG audio";
  return {};
}

}  // namespace

std::string FindStoredAudio(std::string_view file, StoredAudioLayout& out) {
  if (file.size() < 12 || file.substr(0, 4) != "RIFF" || file.substr(8, 4) != "WAVE")
    return "the file is not a WAV recording";
  bool haveFormat = false;
  size_t at = 12;
  while (file.size() - at >= 8) {
    const std::string_view id = file.substr(at, 4);
    const uint64_t size = U32At(file, at + 4);
    const size_t body = at + 8;
    const size_t left = file.size() - body;
    if (id == "data") {
      if (!haveFormat) return "the recording has no format before its audio";
      // The audio never runs into the trailer, whatever the header claims.
      const size_t end = EndsWithTrailer(file, body) ? file.size() - kTrailerLength : file.size();
      const size_t available = end - body;
      const size_t n = size == 0 || size > available ? available : static_cast<size_t>(size);
      out.audio = file.substr(body, n);
      return {};
    }
    if (size > left) return "a chunk of the recording runs past its end";
    if (id == "fmt ") {
      if (size < kAudioFormatRecordSize - 2) return "the recording's format chunk is too short";
      out.format = file.substr(body, static_cast<size_t>(size));
      haveFormat = true;
    }
    at = body + static_cast<size_t>(size) + (size & 1);
    if (at > file.size()) break;
  }
  return "the recording holds no audio";
}

std::string DecodeRecording(std::string_view file, DecodedRecording& out) {
  StoredAudioLayout layout;
  if (std::string error = FindStoredAudio(file, layout); !error.empty()) return error;
  const uint16_t tag = static_cast<uint16_t>(static_cast<unsigned char>(layout.format[0]) |
                                             static_cast<unsigned char>(layout.format[1]) << 8);
  if (tag == kFormatTagMpegLayer3) return DecodeWithMpg123(layout.audio, out);
  return DecodeWithSndfile(layout, out);
}

std::string DecodeRecordingFile(const std::string& path, DecodedRecording& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "the recording cannot be opened";
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0) return "the recording cannot be read";
  if (static_cast<uint64_t>(size) > kMaxFileBytes) return "the recording is too large to play";
  std::string bytes(static_cast<size_t>(size), '\0');
  in.seekg(0);
  if (!in.read(bytes.data(), size)) return "the recording cannot be read";
  return DecodeRecording(bytes, out);
}

}  // namespace sn::console
