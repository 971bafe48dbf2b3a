#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/audio/audio_encoder.h"
#include "common/settings/device_table.h"
#include "platform/clock.h"

namespace sn::manager {

// How a conversion ended. Every result but kOk leaves no file behind: the caller then stores
// the spool recording unconverted.
enum class ConversionResult {
  kOk,               // tempPath holds the whole stored file; the caller renames it into place
  kUnsupported,      // this build has no encoder for the target format
  kEncoderFailed,    // an encoder call failed part-way
  kSpoolUnreadable,  // the spool recording did not open (200 attempts 10 ms apart) or read
  kStoreUnwritable,  // the temporary store file could not be created (200 attempts) or written
  kFailed,           // any other fault (out of memory, ...)
};
const char* ToString(ConversionResult result);

struct ConversionRequest {
  std::string spoolPath;  // the finished recording in TempData
  Family family = Family::kVB;
  StoredAudioFormat target;  // fmt1 for VB, fmt2 for VA and VC
  std::string destFolder;    // the day folder of the store
  std::string storeName;     // the final name there; the temporary name is made from it
  std::string trailer;  // bytes appended after the audio as they go into the file (may be empty)
};

struct ConversionOutcome {
  ConversionResult result = ConversionResult::kFailed;
  std::string tempPath;    // kOk: the written file, inside destFolder
  uint32_t dataBytes = 0;  // audio bytes written, exactly what the encoder produced
  uint64_t fileBytes = 0;  // the whole file: header, audio, trailer
  size_t bufferBytes = 0;  // working memory held: the block buffers, the writer's, the encoder's
  int storeError = 0;      // kStoreUnwritable: the errno of the store file's creation or write
};

struct ConversionEnv {
  Clock& clock;
  // Lines for the manager log, each the message as TextLog::Write takes it (the log puts the
  // date, time and a blank before it), e.g. "Ошибка конвертера vb-4 код 3". May be empty.
  std::function<void(const std::string&)> log;
  // The encoder for the target format; MakeAudioEncoder when empty. Tests inject faults here.
  std::function<std::unique_ptr<AudioEncoder>(const StoredAudioFormat&)> makeEncoder;
};

// Converts a spool recording into a stored file of the target format, streaming it in blocks
// of 32000 source bytes (4 s of VB audio, 2 s of VA or VC audio) through buffers made once:
// VB 8-bit PCM mono straight into the target; VA and VC A-law stereo first into 16-bit PCM
// stereo, then into the target. A mono target takes the average of the two channels, a stereo
// target from VB gets the one channel twice. The audio after the last full block is converted
// when it is more than 100 bytes and dropped otherwise, as it always was. The file is written
// under a temporary name in destFolder (see IsTemporaryStoreName) and synced; the caller
// renames it to storeName. The caller holds "mutexconv".
ConversionOutcome ConvertRecording(const ConversionRequest& request, ConversionEnv& env);

// Where the audio of a spool file starts: 44 for VB recordings and for every part file (name
// starting "1"), 46 for VA and VC recordings.
size_t SpoolHeaderLength(Family family, std::string_view spoolName);

// Temporary names of conversions in progress: "." + store name + "." + unique + ".part". No
// recording name starts with ".", so store scans and retention pass them by.
bool IsTemporaryStoreName(std::string_view name);

constexpr size_t kConversionBlockBytes = 32000;

}  // namespace sn::manager
