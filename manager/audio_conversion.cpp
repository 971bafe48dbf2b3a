#include "manager/audio_conversion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <vector>

#include "common/audio/audio_channel_mix.h"
#include "common/audio/audio_g711.h"
#include "common/audio/stored_wav_writer.h"

namespace sn::manager {

namespace {

constexpr int kOpenAttempts = 200;
constexpr Clock::Duration kRetryPause{10};
// A rest of this many bytes or fewer after the last full block is not converted.
constexpr size_t kDroppedRest = 100;

// The converter log names the failing stage: VB has one, VA and VC a fixed A-law decoding
// stage and then the encoder, so the encoder's failures carry the second stage's numbers.
struct StageNames {
  const char* open;
  const char* fullBlock;
  const char* rest;
};
constexpr StageNames kVbStage{"vb-1", "vb-4", "vb-5"};
constexpr StageNames kVaStage{"va-3", "va-8", "va-10"};

std::atomic<unsigned> g_tempCounter{0};

class Conversion {
 public:
  Conversion(const ConversionRequest& r, ConversionEnv& env)
      : r_(r), env_(env), stage_(r.family == Family::kVB ? kVbStage : kVaStage) {}

  ~Conversion() {
    if (spool_ >= 0) ::close(spool_);
    if (!keep_ && !out_.tempPath.empty()) {
      writer_.Abandon();
      ::unlink(out_.tempPath.c_str());
    }
  }

  ConversionOutcome Run() {
    try {
      out_.result = Convert();
    } catch (...) {
      Log(std::string("Ошибка ") + step_);
      out_.result = ConversionResult::kFailed;
    }
    keep_ = out_.result == ConversionResult::kOk;
    if (!keep_) {
      out_.dataBytes = 0;
      out_.fileBytes = 0;
    }
    ConversionOutcome result = out_;
    if (!keep_) result.tempPath.clear();
    return result;
  }

 private:
  ConversionResult Convert() {
    step_ = "0";  // the caller holds "mutexconv"
    const bool vb = r_.family == Family::kVB;
    const uint16_t targetChannels = r_.target.record.channels;

    encoder_ = env_.makeEncoder ? env_.makeEncoder(r_.target) : MakeAudioEncoder(r_.target);
    if (!encoder_) {
      ConverterError(stage_.open, EncoderStatus::kUnsupported);
      return ConversionResult::kUnsupported;
    }
    if (!vb) step_ = "2";  // the A-law stage needs no opening: both stages stand

    // Source block, its 16-bit form and, when the channel count changes, the mixed form.
    source_.resize(kConversionBlockBytes);
    pcm_.resize(kConversionBlockBytes);
    const size_t sourceChannels = vb ? 1 : 2;
    if (targetChannels != sourceChannels && (targetChannels == 1 || targetChannels == 2))
      mix_.resize(kConversionBlockBytes / sourceChannels * targetChannels);
    if (!vb) step_ = "4";
    step_ = "6";

    if (!OpenSpool()) {
      Log(std::string("Ошибка ") + step_);
      return ConversionResult::kSpoolUnreadable;
    }
    step_ = "7";
    struct stat st {};
    if (::fstat(spool_, &st) != 0) {
      Log(std::string("Ошибка ") + step_);
      return ConversionResult::kSpoolUnreadable;
    }
    const size_t headerLength = SpoolHeaderLength(r_.family, BaseName(r_.spoolPath));
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    const uint64_t audio = size > headerLength ? size - headerLength : 0;
    offset_ = headerLength;
    step_ = "8";

    const uint64_t fullBlocks = audio / kConversionBlockBytes;
    size_t rest = static_cast<size_t>(audio % kConversionBlockBytes);
    if (!vb) rest -= rest % 2;  // whole sample pairs only

    // The header first carries the usual estimate; the real sizes replace it at the end.
    const uint64_t estimate = uint64_t{r_.target.record.avgBytesPerSec} * 8 * fullBlocks;
    if (!CreateStoreFile(estimate > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(estimate)))
      return ConversionResult::kStoreUnwritable;

    // Opened only now, so that the encoder writes into the created file.
    if (EncoderStatus s = encoder_->Open(r_.target, writer_); s != EncoderStatus::kOk) {
      ConverterError(stage_.open, s);
      return s == EncoderStatus::kUnsupported ? ConversionResult::kUnsupported
                                              : ConversionResult::kEncoderFailed;
    }
    step_ = "9";

    for (uint64_t b = 0; b < fullBlocks; ++b) {
      if (!ReadSource(kConversionBlockBytes)) return ConversionResult::kSpoolUnreadable;
      if (ConversionResult res = EncodeSource(kConversionBlockBytes, stage_.fullBlock);
          res != ConversionResult::kOk)
        return res;
    }
    step_ = "10";
    if (rest > kDroppedRest) {
      if (!ReadSource(rest)) return ConversionResult::kSpoolUnreadable;
      if (ConversionResult res = EncodeSource(rest, stage_.rest); res != ConversionResult::kOk)
        return res;
    }
    if (EncoderStatus s = encoder_->Flush(); s != EncoderStatus::kOk)
      return EncoderFailure(stage_.rest, s);
    step_ = "11";

    out_.bufferBytes = source_.capacity() + pcm_.capacity() * sizeof(int16_t) +
                       mix_.capacity() * sizeof(int16_t) + writer_.bufferBytes() +
                       encoder_->BufferBytes();
    if (!writer_.Finish(r_.trailer)) {
      Log(std::string("Ошибка ") + step_);
      return WriterFailure();
    }
    ::close(spool_);
    spool_ = -1;
    step_ = "12";
    out_.dataBytes = writer_.dataBytes();
    out_.fileBytes =
        28 + writer_.formatLength() + uint64_t{writer_.dataBytes()} + r_.trailer.size();
    encoder_.reset();
    step_ = "13";
    step_ = "14";
    return ConversionResult::kOk;
  }

  // Decodes `bytes` source bytes into 16-bit PCM, fits the channels and encodes them.
  ConversionResult EncodeSource(size_t bytes, const char* stageName) {
    size_t frames;
    if (r_.family == Family::kVB) {
      Pcm8ToPcm16(source_.data(), bytes, pcm_.data());
      frames = bytes;
    } else {
      AlawToLinear(source_.data(), bytes, pcm_.data());
      frames = bytes / 2;
    }
    const int16_t* samples = pcm_.data();
    if (!mix_.empty()) {
      if (r_.family == Family::kVB)
        MonoToStereo(pcm_.data(), frames, mix_.data());
      else
        StereoToMono(pcm_.data(), frames, mix_.data());
      samples = mix_.data();
    }
    if (EncoderStatus s = encoder_->Encode(samples, frames); s != EncoderStatus::kOk)
      return EncoderFailure(stageName, s);
    return ConversionResult::kOk;
  }

  ConversionResult EncoderFailure(const char* stageName, EncoderStatus s) {
    if (s == EncoderStatus::kSinkError) {
      Log(std::string("Ошибка ") + step_);
      return WriterFailure();
    }
    ConverterError(stageName, s);
    return ConversionResult::kEncoderFailed;
  }

  ConversionResult WriterFailure() {
    out_.storeError = writer_.error();
    return ConversionResult::kStoreUnwritable;
  }

  bool OpenSpool() {
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
      if (attempt > 0) env_.clock.SleepFor(kRetryPause);
      spool_ = ::open(r_.spoolPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
      if (spool_ >= 0) return true;
    }
    return false;
  }

  bool ReadSource(size_t bytes) {
    size_t done = 0;
    while (done < bytes) {
      const ssize_t n =
          ::pread(spool_, source_.data() + done, bytes - done, static_cast<off_t>(offset_ + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        Log(std::string("Ошибка ") + step_);
        return false;
      }
      done += static_cast<size_t>(n);
    }
    offset_ += bytes;
    return true;
  }

  bool CreateStoreFile(uint32_t placeholder) {
    int lastError = 0;
    const std::string folder =
        r_.destFolder.empty() || r_.destFolder.back() == '/' ? r_.destFolder : r_.destFolder + "/";
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
      out_.tempPath = folder + "." + r_.storeName + "." + std::to_string(::getpid()) + "-" +
                      std::to_string(g_tempCounter.fetch_add(1)) + ".part";
      if (writer_.Create(out_.tempPath, r_.target, placeholder)) return true;
      lastError = writer_.error();
      const bool created = writer_.error() != EEXIST && FileExistsNow(out_.tempPath);
      writer_.Abandon();
      if (created) ::unlink(out_.tempPath.c_str());  // made, but its header did not go in
      out_.tempPath.clear();
      // No room does not pass in 2 s: the caller waits for it and tries again.
      if (lastError == ENOSPC || lastError == EROFS || lastError == EDQUOT) break;
      if (writer_.error() != EEXIST) env_.clock.SleepFor(kRetryPause);
    }
    out_.storeError = lastError;
    Log(std::string("Ошибка ") + step_);
    return false;
  }

  static bool FileExistsNow(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
  }

  static std::string_view BaseName(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
  }

  void ConverterError(const char* stageName, EncoderStatus s) {
    Log(std::string("Ошибка конвертера ") + stageName + " код " +
        std::to_string(static_cast<uint32_t>(s)));
  }

  void Log(const std::string& message) {
    if (env_.log) env_.log(message);
  }

  const ConversionRequest& r_;
  ConversionEnv& env_;
  const StageNames stage_;
  ConversionOutcome out_;
  std::string step_ = "111";
  std::unique_ptr<AudioEncoder> encoder_;
  StoredWavWriter writer_;
  std::vector<uint8_t> source_;
  std::vector<int16_t> pcm_;
  std::vector<int16_t> mix_;
  int spool_ = -1;
  uint64_t offset_ = 0;
  bool keep_ = false;
};

}  // namespace

const char* ToString(ConversionResult result) {
  switch (result) {
    case ConversionResult::kOk:
      return "ok";
    case ConversionResult::kUnsupported:
      return "unsupported";
    case ConversionResult::kEncoderFailed:
      return "encoder failed";
    case ConversionResult::kSpoolUnreadable:
      return "spool unreadable";
    case ConversionResult::kStoreUnwritable:
      return "store unwritable";
    case ConversionResult::kFailed:
      return "failed";
  }
  return "failed";
}

ConversionOutcome ConvertRecording(const ConversionRequest& request, ConversionEnv& env) {
  return Conversion(request, env).Run();
}

size_t SpoolHeaderLength(Family family, std::string_view spoolName) {
  if (!spoolName.empty() && spoolName.front() == '1') return 44;
  return family == Family::kVB ? 44 : 46;
}

bool IsTemporaryStoreName(std::string_view name) {
  return name.size() > 6 && name.front() == '.' && name.substr(name.size() - 5) == ".part";
}

}  // namespace sn::manager
