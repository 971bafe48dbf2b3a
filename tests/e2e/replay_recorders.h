#pragma once
// Three replayed recorders, one of each family, with the calls their streams carry and what
// the service must make of them; shared by the end-to-end tests of the recording road.
#include <string>
#include <vector>

#include "common/settings/device_table.h"

namespace sn::test {

struct ReplayCall {
  int line;             // the recorder's line (VC: (row - 1) x 2 + channel)
  std::string channel;  // the channel text of its spool name
  std::string name;     // its name in the device table; empty: unnamed
  bool recorded;        // VA and VB record named lines only, VC every line
};

struct ReplayRecorder {
  Family family;
  std::string serial;
  std::string script;  // the generator's call script
  std::vector<ReplayCall> calls;
  // The recording's length less the call's: VOX release, the VB frame tail, VC's 2 s of
  // silence before a line ends.
  double minTailSeconds;
  double maxTailSeconds;
  int recordedCalls() const;
};

// Every call of the scripts lasts this long (a VB call of 1 s is too short to be stored).
constexpr double kCallSeconds = 1.5;
// The streams end here: every call has ended in the spool well before.
constexpr const char* kStreamSeconds = "4";

const std::vector<ReplayRecorder>& ThreeRecorders();
int RecordedCallsOfAll();

// The spool header the service writes for a family, as the recordings' format defines it.
struct FamilyHeader {
  size_t size;  // 46 A-law stereo, 44 PCM mono
  uint16_t formatChunk, formatTag, channels;
  uint32_t sampleRate, byteRate;
  uint16_t blockAlign, bitsPerSample;
  uint32_t riffLessData;  // RIFF size = data size + this
};
FamilyHeader HeaderOf(Family family);
// What is wrong with `header` (the file's first bytes) as a header of `family` describing
// `audioBytes` of audio; empty when nothing is.
std::string HeaderFaults(Family family, const std::string& header, size_t audioBytes);
// Bytes of audio per second: 16000 VA and VC, 8000 VB.
uint32_t ByteRateOf(Family family);

// Writes each recorder's stream into `replayDir` (named by its serial) and gives it its slot
// and its line names in the device tables of `root`; `scratch` takes the scripts. Returns
// what failed, empty on success.
std::string PrepareRecorders(const std::string& root, const std::string& replayDir,
                             const std::string& scratch);

// The recorder whose serial stands in a spool name (positions 22-36), or null.
const ReplayRecorder* RecorderOfName(const std::string& spoolName);
// The call of `recorder` whose channel text a spool name carries, or null.
const ReplayCall* CallOfName(const ReplayRecorder& recorder, const std::string& spoolName);

uint32_t Le32At(const std::string& bytes, size_t at);
uint16_t Le16At(const std::string& bytes, size_t at);

}  // namespace sn::test
