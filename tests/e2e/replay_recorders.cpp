#include "replay_recorders.h"

#include <sstream>

#include "platform/processes.h"
#include "support/temp_dir.h"

namespace sn::test {

int ReplayRecorder::recordedCalls() const {
  int n = 0;
  for (const ReplayCall& call : calls) n += call.recorded ? 1 : 0;
  return n;
}

const std::vector<ReplayRecorder>& ThreeRecorders() {
  // Each recorder: named lines with a call; VA and VB also an unnamed line with a call,
  // which they do not record; VC two unnamed lines, which it records all the same (and whose
  // stored names, both of the empty line name and the same second, must not collide).
  static const std::vector<ReplayRecorder> kRecorders = {
      {Family::kVA,
       "ZOVRAK_VA100001",
       "line=1 start=0.3 length=1.5 tone=440\n"
       "line=2 start=0.3 length=1.5 tone=600\n"
       "line=3 start=0.3 length=1.5 tone=800\n",
       {{1, "1", "Первая", true}, {2, "2", "Second", true}, {3, "3", "", false}},
       0.4,
       0.9},
      {Family::kVB,
       "ZOVRAK_VB100001",
       "line=1 start=0.3 length=1.5 tone=440\n"
       "line=2 start=0.3 length=1.5 tone=600\n"
       "line=4 start=0.3 length=1.5 tone=800\n",
       {{1, "1", "Вход Б1", true}, {2, "2", "Trunk B2", true}, {4, "4", "", false}},
       -0.1,
       0.1},
      {Family::kVC,
       "ZOVRAK_VC100001",
       "line=1 start=0.3 length=1.5 tone=440\n"
       "line=4 start=0.3 length=1.5 tone=600\n"
       "line=6 start=0.3 length=1.5 tone=800\n",
       {{1, "11", "Office C", true}, {4, "22", "", true}, {6, "32", "", true}},
       1.9,
       2.2},
  };
  return kRecorders;
}

int RecordedCallsOfAll() {
  int n = 0;
  for (const ReplayRecorder& recorder : ThreeRecorders()) n += recorder.recordedCalls();
  return n;
}

FamilyHeader HeaderOf(Family family) {
  if (family == Family::kVB) return {44, 16, 1, 1, 8000, 8000, 1, 8, 36};
  return {46, 18, 6, 2, 8000, 16000, 2, 8, 38};  // VA and VC
}

uint32_t ByteRateOf(Family family) {
  return HeaderOf(family).byteRate;
}

uint32_t Le32At(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
  return v;
}

uint16_t Le16At(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1])
                                                                     << 8);
}

std::string HeaderFaults(Family family, const std::string& header, size_t audioBytes) {
  const FamilyHeader h = HeaderOf(family);
  if (header.size() < h.size) return "shorter than its header";
  std::ostringstream faults;
  auto expect = [&](const char* what, uint64_t got, uint64_t want) {
    if (got != want) faults << what << " " << got << " (want " << want << "); ";
  };
  const size_t dataAt = h.size - 8;  // "data" and its size close the header
  if (header.substr(0, 4) != "RIFF" || header.substr(8, 8) != "WAVEfmt " ||
      header.substr(dataAt, 4) != "data")
    faults << "chunk names; ";
  expect("RIFF size", Le32At(header, 4), audioBytes + h.riffLessData);
  expect("format chunk", Le32At(header, 16), h.formatChunk);
  expect("format tag", Le16At(header, 20), h.formatTag);
  expect("channels", Le16At(header, 22), h.channels);
  expect("samples/s", Le32At(header, 24), h.sampleRate);
  expect("bytes/s", Le32At(header, 28), h.byteRate);
  expect("block align", Le16At(header, 32), h.blockAlign);
  expect("bits", Le16At(header, 34), h.bitsPerSample);
  if (h.formatChunk == 18) expect("extra bytes", Le16At(header, 36), 0);
  expect("data size", Le32At(header, dataAt + 4), audioBytes);
  return faults.str();
}

std::string PrepareRecorders(const std::string& root, const std::string& replayDir,
                             const std::string& scratch) {
  for (const ReplayRecorder& recorder : ThreeRecorders()) {
    const std::string script = scratch + "/" + recorder.serial + ".txt";
    WriteWholeFile(script, recorder.script);
    std::string error;
    if (RunAndWait(BinaryDir() + "/sn-recorder-stream",
                   {"--duration", kStreamSeconds, script, replayDir + "/" + recorder.serial},
                   &error) != 0)
      return "sn-recorder-stream " + recorder.serial + ": " + error;
    std::vector<std::string> args{root, recorder.serial};
    if (recorder.family == Family::kVA) {
      args.push_back("--idle");  // the generator's idle pair
      args.push_back("55,D5");
    }
    for (const ReplayCall& call : recorder.calls) {
      if (call.name.empty()) continue;
      args.push_back("--name");
      args.push_back(std::to_string(call.line) + "=" + call.name);
    }
    if (RunAndWait(BinaryDir() + "/sn-device-table", args, &error) != 0)
      return "sn-device-table " + recorder.serial + ": " + error;
  }
  return "";
}

const ReplayRecorder* RecorderOfName(const std::string& spoolName) {
  if (spoolName.size() < 36) return nullptr;
  for (const ReplayRecorder& recorder : ThreeRecorders())
    if (spoolName.substr(21, 15) == recorder.serial) return &recorder;
  return nullptr;
}

const ReplayCall* CallOfName(const ReplayRecorder& recorder, const std::string& spoolName) {
  for (const ReplayCall& call : recorder.calls)
    if (spoolName.size() > 39 && spoolName.substr(39) == call.channel + ".wav") return &call;
  return nullptr;
}

}  // namespace sn::test
