#include "support/audio_oracle.h"

#include <cmath>
#include <limits>

#if __has_include(<sndfile.h>) && __has_include(<mpg123.h>)
#define SN_HAVE_ORACLES 1
#include <mpg123.h>
#include <sndfile.h>
#else
#define SN_HAVE_ORACLES 0
#endif

namespace sn::test {

bool HaveAudioOracles() {
  return SN_HAVE_ORACLES != 0;
}

#if SN_HAVE_ORACLES

DecodedAudio DecodeWavWithSndfile(const std::string& path) {
  DecodedAudio out;
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (f == nullptr) {
    out.error = sf_strerror(nullptr);
    return out;
  }
  out.channels = info.channels;
  out.sampleRate = info.samplerate;
  out.samples.resize(static_cast<size_t>(info.frames) * info.channels);
  const sf_count_t got = sf_readf_short(f, out.samples.data(), info.frames);
  out.samples.resize(static_cast<size_t>(got) * info.channels);
  sf_close(f);
  out.ok = got == info.frames;
  if (!out.ok) out.error = "short read";
  return out;
}

DecodedAudio DecodeMpegWithMpg123(const std::string& bytes) {
  DecodedAudio out;
  int err = 0;
  mpg123_handle* mh = mpg123_new(nullptr, &err);
  if (mh == nullptr) {
    out.error = "mpg123_new";
    return out;
  }
  mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  mpg123_format_none(mh);
  mpg123_format(mh, 8000, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  if (mpg123_open_feed(mh) != MPG123_OK) {
    out.error = "mpg123_open_feed";
    mpg123_delete(mh);
    return out;
  }
  std::vector<unsigned char> buf(16384);
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t inSize = bytes.size();
  bool fed = false;
  for (;;) {
    size_t done = 0;
    const int r =
        mpg123_decode(mh, fed ? nullptr : in, fed ? 0 : inSize, buf.data(), buf.size(), &done);
    fed = true;
    if (r == MPG123_NEW_FORMAT) {
      long rate = 0;
      int channels = 0, enc = 0;
      mpg123_getformat(mh, &rate, &channels, &enc);
      out.sampleRate = static_cast<int>(rate);
      out.channels = channels;
    }
    const auto* s = reinterpret_cast<const int16_t*>(buf.data());
    out.samples.insert(out.samples.end(), s, s + done / 2);
    if (r == MPG123_NEED_MORE || r == MPG123_DONE) break;
    if (r != MPG123_OK && r != MPG123_NEW_FORMAT) {
      out.error = mpg123_plain_strerror(r);
      mpg123_delete(mh);
      return out;
    }
  }
  mpg123_delete(mh);
  out.ok = out.channels > 0;
  return out;
}

#else

DecodedAudio DecodeWavWithSndfile(const std::string&) {
  return {false, "no libsndfile"};
}
DecodedAudio DecodeMpegWithMpg123(const std::string&) {
  return {false, "no libmpg123"};
}

#endif

double SnrDb(const std::vector<int16_t>& reference, const std::vector<int16_t>& decoded,
             int channels, size_t maxLag, size_t skipFrames, size_t* bestLag) {
  const size_t refFrames = reference.size() / channels;
  const size_t decFrames = decoded.size() / channels;
  double best = -std::numeric_limits<double>::infinity();
  for (size_t lag = 0; lag <= maxLag && lag < decFrames; ++lag) {
    const size_t n = std::min(refFrames, decFrames - lag);
    if (n <= 2 * skipFrames) break;
    double signal = 0, noise = 0;
    for (size_t i = skipFrames; i < n - skipFrames; ++i) {
      for (int c = 0; c < channels; ++c) {
        const double r = reference[i * channels + c];
        const double d = decoded[(i + lag) * channels + c];
        signal += r * r;
        noise += (r - d) * (r - d);
      }
    }
    const double snr =
        noise == 0 ? std::numeric_limits<double>::infinity() : 10 * std::log10(signal / noise);
    if (snr > best) {
      best = snr;
      if (bestLag != nullptr) *bestLag = lag;
    }
  }
  return best;
}

}  // namespace sn::test
