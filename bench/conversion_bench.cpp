// One-hour VB and VA recordings converted into the storage formats, each against its fastest
// common peer doing the same conversion in the same run: libsndfile for GSM 6.10 and IMA ADPCM
// (the library, reading the spool file, mixing down and encoding), `lame --noreplaygain` for MP3
// (from the spool's audio already decoded to 16-bit PCM, so the peer is spared the decoding),
// sox for A-law. Reported: our CPU time over the peer's ("cpu_vs_peer", below 1 is faster; the
// label names the peer) and over sox's ("cpu_vs_sox") where sox can write the format.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "common/audio/audio_g711.h"
#include "manager/audio_conversion.h"

extern char** environ;

namespace {

using sn::Family;
using sn::StoredAudioFormat;

std::string Le16(uint16_t v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}
std::string Le32(uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return s;
}

// A speech-like signal: a few tones with a slow level change, so that codecs do real work.
double Signal(size_t i, double f) {
  const double t = i / 8000.0;
  return (0.5 + 0.4 * std::sin(2 * std::numbers::pi * 0.7 * t)) *
         (0.6 * std::sin(2 * std::numbers::pi * f * t) +
          0.3 * std::sin(2 * std::numbers::pi * 2.7 * f * t));
}

// One hour of a line as the service spools it.
std::string WriteSpool(const std::string& folder, Family family) {
  const bool vb = family == Family::kVB;
  const std::string path = folder + (vb ? "/0vb.wav" : "/0va.wav");
  const uint32_t frames = 3600 * 8000;
  const uint32_t d = vb ? frames : 2 * frames;
  std::string header = vb ? "RIFF" + Le32(d + 36) + "WAVEfmt " + Le32(16) + Le16(1) + Le16(1) +
                                Le32(8000) + Le32(8000) + Le16(1) + Le16(8) + "data" + Le32(d)
                          : "RIFF" + Le32(d + 38) + "WAVEfmt " + Le32(18) + Le16(6) + Le16(2) +
                                Le32(8000) + Le32(16000) + Le16(2) + Le16(8) + Le16(0) + "data" +
                                Le32(d);
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(header.data(), 1, header.size(), f);
  std::vector<uint8_t> block;
  for (uint32_t i = 0; i < frames; ++i) {
    if (vb) {
      block.push_back(static_cast<uint8_t>(128 + std::lround(120 * Signal(i, 300))));
    } else {
      block.push_back(sn::LinearToAlaw(static_cast<int16_t>(28000 * Signal(i, 300))));
      block.push_back(sn::LinearToAlaw(static_cast<int16_t>(22000 * Signal(i + 333, 410))));
    }
    if (block.size() >= 65536 || i + 1 == frames) {
      std::fwrite(block.data(), 1, block.size(), f);
      block.clear();
    }
  }
  std::fclose(f);
  return path;
}

struct Folder {
  Folder() {
    path = (std::filesystem::temp_directory_path() / "sn-bench-XXXXXX").string();
    if (mkdtemp(path.data()) == nullptr) std::abort();
    vb = WriteSpool(path, Family::kVB);
    va = WriteSpool(path, Family::kVA);
  }
  ~Folder() { std::filesystem::remove_all(path); }
  std::string path, vb, va;
};

Folder& Spools() {
  static Folder folder;
  return folder;
}

double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Runs a program with a fixed argument list; its user + system CPU seconds, or -1 on failure.
double ProgramCpuSeconds(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return -1;
  int status = 0;
  rusage ru{};
  if (wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1;
  return ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + ru.ru_stime.tv_sec +
         ru.ru_stime.tv_usec / 1e6;
}

// libsndfile reading the spool file and writing it mono in `format`; false on a failure.
bool SndfileConvert(const std::string& from, const std::string& to, int format) {
  SF_INFO in{};
  SNDFILE* src = sf_open(from.c_str(), SFM_READ, &in);
  if (src == nullptr) return false;
  SF_INFO out{};
  out.samplerate = 8000;
  out.channels = 1;
  out.format = format;
  SNDFILE* dst = sf_open(to.c_str(), SFM_WRITE, &out);
  if (dst == nullptr) {
    sf_close(src);
    return false;
  }
  constexpr sf_count_t kFrames = 4096;
  std::vector<short> frames(static_cast<size_t>(kFrames * in.channels)), mono(kFrames);
  for (sf_count_t n; (n = sf_readf_short(src, frames.data(), kFrames)) > 0;) {
    for (sf_count_t i = 0; i < n; ++i) {
      int sum = 0;
      for (int c = 0; c < in.channels; ++c) sum += frames[static_cast<size_t>(i * in.channels + c)];
      mono[static_cast<size_t>(i)] = static_cast<short>(sum / in.channels);
    }
    sf_writef_short(dst, mono.data(), n);
  }
  sf_close(src);
  return sf_close(dst) == 0;
}

double SndfileCpuSeconds(const std::string& from, const std::string& to, int format) {
  const double before = ProcessCpuSeconds();
  if (!SndfileConvert(from, to, format)) return -1;
  return ProcessCpuSeconds() - before;
}

enum class Peer { kSndfile, kLame, kSox };

struct Target {
  const char* name;
  StoredAudioFormat format;
  std::vector<std::string> soxOutput;  // sox arguments after the input file
  Peer peer;
  int sndfileFormat = 0;
};

Target TargetOf(int index) {
  const std::string mp3Extra = Le16(1) + Le32(2) + Le16(144) + Le16(1) + Le16(1393);
  switch (index) {
    case 0:
      return {"gsm610",
              {{0x31, 1, 8000, 1625, 65, 0, 2}, Le16(320)},
              {"-e", "gsm-full-rate"},
              Peer::kSndfile,
              SF_FORMAT_WAV | SF_FORMAT_GSM610};
    case 1:
      return {"ima_adpcm",
              {{0x11, 1, 8000, 4055, 256, 4, 2}, Le16(505)},
              {"-e", "ima-adpcm"},
              Peer::kSndfile,
              SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM};
    case 2:
      return {"alaw_mono", {{6, 1, 8000, 8000, 1, 8, 0}, ""}, {"-e", "a-law"}, Peer::kSox};
    default:
      return {"mp3_16k", {{0x55, 1, 8000, 2000, 1, 0, 12}, mp3Extra}, {"-C", "16"}, Peer::kLame};
  }
}

const char* NameOf(Peer peer) {
  switch (peer) {
    case Peer::kSndfile:
      return "libsndfile";
    case Peer::kLame:
      return "lame";
    default:
      return "sox";
  }
}

// The spool's audio as mono 16-bit PCM, for the MP3 peer that reads only PCM; made once.
const std::string& PcmOf(const std::string& spool) {
  static std::map<std::string, std::string> made;
  std::string& pcm = made[spool];
  if (pcm.empty()) {
    pcm = spool + ".pcm.wav";
    if (!SndfileConvert(spool, pcm, SF_FORMAT_WAV | SF_FORMAT_PCM_16)) pcm.clear();
  }
  return pcm;
}

void BM_ConvertOneHour(benchmark::State& state) {
  const Family family = state.range(0) == 0 ? Family::kVB : Family::kVA;
  const Target target = TargetOf(static_cast<int>(state.range(1)));
  Folder& spools = Spools();
  const std::string spool = family == Family::kVB ? spools.vb : spools.va;
  const bool mp3 = target.format.record.formatTag == sn::kFormatTagMpegLayer3;
  const std::string soxOut = spools.path + (mp3 ? "/sox.mp3" : "/sox.wav");

  double ours = 0, theirs = 0, peers = 0;
  for (auto _ : state) {
    sn::FakeClock clock;
    sn::manager::ConversionEnv env{clock, {}, {}};
    sn::manager::ConversionRequest r;
    r.spoolPath = spool;
    r.family = family;
    r.target = target.format;
    r.destFolder = spools.path;
    r.storeName = "bench.wav";
    const double before = ProcessCpuSeconds();
    const auto out = sn::manager::ConvertRecording(r, env);
    ours += ProcessCpuSeconds() - before;
    if (out.result != sn::manager::ConversionResult::kOk) {
      state.SkipWithError(sn::manager::ToString(out.result));
      return;
    }
    std::filesystem::remove(out.tempPath);

    std::vector<std::string> args = {"sox", spool};
    args.insert(args.end(), target.soxOutput.begin(), target.soxOutput.end());
    if (family != Family::kVB) args.insert(args.end(), {"-c", "1"});  // mix down as we do
    args.push_back(soxOut);
    const double sox = ProgramCpuSeconds(args);
    std::filesystem::remove(soxOut);
    double peer = sox;
    const std::string peerOut = spools.path + (mp3 ? "/peer.mp3" : "/peer.wav");
    if (target.peer == Peer::kSndfile) {
      peer = SndfileCpuSeconds(spool, peerOut, target.sndfileFormat);
    } else if (target.peer == Peer::kLame) {
      const std::string& pcm = PcmOf(spool);
      peer = pcm.empty() ? -1
                         : ProgramCpuSeconds({"lame", "--noreplaygain", "--quiet", "-m", "m", "-b",
                                              "16", pcm, peerOut});
    }
    std::filesystem::remove(peerOut);
    if (peer <= 0) {
      state.SkipWithError(target.peer == Peer::kLame ? "lame failed (is it installed?)"
                                                     : "the peer failed");
      return;
    }
    peers += peer;
    theirs = sox > 0 && theirs >= 0 ? theirs + sox : -1;  // a sox without MP3 writes none
  }
  state.counters["cpu_vs_peer"] = ours / peers;
  if (theirs > 0) {
    state.counters["cpu_vs_sox"] = ours / theirs;
    state.counters["sox_cpu_s"] = theirs / state.iterations();
  }
  state.counters["our_cpu_s"] = ours / state.iterations();
  state.counters["peer_cpu_s"] = peers / state.iterations();
  state.SetLabel(std::string(family == Family::kVB ? "VB " : "VA ") + target.name + " vs " +
                 NameOf(target.peer));
}

BENCHMARK(BM_ConvertOneHour)
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
