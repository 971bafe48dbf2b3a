#include "tools/recorder_stream_command.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>

#include "common/settings/device_table.h"
#include "common/system/program_usage.h"
#include "tools/stream_generator.h"
#include "tools/stream_output.h"

namespace sn::tools {
namespace {

std::optional<Family> ParseFamily(const std::string& text) {
  if (text == "VA" || text == "va") return Family::kVA;
  if (text == "VB" || text == "vb") return Family::kVB;
  if (text == "VC" || text == "vc") return Family::kVC;
  return std::nullopt;
}

bool ParseHexByte(const std::string& text, uint8_t* value) {
  if (text.empty() || text.size() > 2 ||
      text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    return false;
  *value = static_cast<uint8_t>(std::stoul(text, nullptr, 16));
  return true;
}

}  // namespace

const char* RecorderStreamUsage() {
  return R"(Usage: sn-recorder-stream [options] SCRIPT OUTPUT

Writes the byte stream a call recorder would send for the calls in SCRIPT into OUTPUT.
A regular OUTPUT file is written as fast as possible; a FIFO (mkfifo) is written in real
time, at the recorder's byte rate, as long as its reader reads. Put OUTPUT, named by the
recorder's serial, into the folder named by SONARO_REPLAY_DIR and the service serves it as
an attached recorder:

  mkfifo /var/tmp/replay/ZOVRAK_VA100001
  sn-recorder-stream --loop calls.txt /var/tmp/replay/ZOVRAK_VA100001

The family (VA, VB, VC) is the ninth character of the serial in OUTPUT's file name, or the
one given by --family or --serial.

SCRIPT: one call per line; "#" starts a comment line.
  line=N        the recorder line (VA: 1 to 30, VB: 1 to 4, VC: 1 to 8, that is
                (row - 1) x 2 + channel)
  start=S       start in seconds from the beginning of the stream (decimals allowed: 2.5)
  length=S      length in seconds (optional with wav=: the file's length)
  and exactly one source:
  tone=HZ       a sine tone on both directions of the line
  dtmf=DIGITS   250 ms of quiet, then the keys 0-9 * # A-D, 100 ms tone and 100 ms pause
                each, then quiet
  wav=PATH      a WAVE file of 8000 samples/s, mono or stereo, 8/16-bit PCM or A-law;
                relative to the script's folder; quote a path with blanks: wav="my call.wav"
Example:
  line=3 start=2 length=5 tone=440
  line=4 start=0 length=3 dtmf=123
  line=5 start=10 wav=calls/hello.wav

VA: lines without a call carry the idle pair. The recorder's slot must hold the same idle
pair (the data server's "learn" sets it) and the lines must be named, or nothing is recorded.
A VA call starts in the spool about 0.4 s after its start and ends about 1 s after its end.
VB: a line is active in every 32 ms frame that begins within a call; a named line's call
starts in the spool with its second active frame and ends two frames after its last.
VC: lines without a call send A-law silence; every line is recorded, named or not. With the
steps "4 2000" of count.txt a call starts after 33 non-silent samples on both directions and
ends after about 2 s of exact silence on either (a quiet WAV or dtmf pause may end it).

Options:
  --family VA|VB|VC    the recorder family
  --serial SERIAL      take the family from this serial
  --idle HH,HH         the VA idle pair in hexadecimal (default 55,D5; never FF)
  --duration S         length of the stream in seconds (default: 2 s after the last call)
  --paced              real-time pacing also for a regular file
  --loop               start over at the end, until stopped (for FIFOs)
  --help               this text
)";
}

int RunRecorderStreamCommand(const std::vector<std::string>& args, std::ostream& out,
                             std::ostream& err, Clock& clock, std::stop_token stop) {
  std::optional<Family> family;
  GeneratorOptions generatorOptions;
  OutputOptions outputOptions;
  std::vector<std::string> positional;
  auto usage = [&](const std::string& why) {
    err << "sn-recorder-stream: " << why << "\n(see sn-recorder-stream --help)\n";
    return 2;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string* v) {
      if (i + 1 >= args.size()) return false;
      *v = args[++i];
      return true;
    };
    std::string v;
    if (IsHelpOption(a)) {
      out << RecorderStreamUsage();
      return 0;
    } else if (a == "--family") {
      if (!value(&v) || !(family = ParseFamily(v))) return usage("--family takes VA, VB or VC");
    } else if (a == "--serial") {
      if (!value(&v) || !IsValidSerial(v)) return usage("--serial takes a recorder serial");
      family = FamilyOfSerial(v);
    } else if (a == "--idle") {
      const size_t comma = value(&v) ? v.find(',') : std::string::npos;
      if (comma == std::string::npos ||
          !ParseHexByte(v.substr(0, comma), &generatorOptions.idleFirst) ||
          !ParseHexByte(v.substr(comma + 1), &generatorOptions.idleSecond))
        return usage("--idle takes two hexadecimal bytes: 55,D5");
    } else if (a == "--duration") {
      char* end = nullptr;
      const double seconds = value(&v) ? std::strtod(v.c_str(), &end) : -1;
      if (v.empty() || *end != '\0' || !(seconds > 0) || seconds > 1e7)
        return usage("--duration takes a number of seconds");
      generatorOptions.durationFrames = static_cast<uint64_t>(seconds * kFramesPerSecond);
    } else if (a == "--paced") {
      outputOptions.paced = true;
    } else if (a == "--loop") {
      outputOptions.loop = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return usage("unknown option " + a);
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 2) return usage("a SCRIPT and an OUTPUT are needed");
  const std::string& scriptPath = positional[0];
  const std::string& outputPath = positional[1];
  if (!family) {
    const std::string name = std::filesystem::path(outputPath).filename().string();
    if (IsValidSerial(name)) family = FamilyOfSerial(name);
  }
  if (!family) return usage("OUTPUT is not named by a serial: give --family or --serial");

  std::ifstream in(scriptPath, std::ios::binary);
  if (!in) {
    err << "sn-recorder-stream: " << scriptPath << ": cannot be read\n";
    return 1;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  const auto script =
      ParseCallScript(text, std::filesystem::path(scriptPath).parent_path().string(), &error);
  if (!script) {
    err << "sn-recorder-stream: " << scriptPath << ": " << error << "\n";
    return 1;
  }
  auto generator = MakeStreamGenerator(*family, *script, generatorOptions, &error);
  if (!generator) {
    err << "sn-recorder-stream: " << scriptPath << ": " << error << "\n";
    return 1;
  }
  if (!WriteStream(*generator, outputPath, outputOptions, clock, stop, &error)) {
    err << "sn-recorder-stream: " << error << "\n";
    return 1;
  }
  return 0;
}

}  // namespace sn::tools
