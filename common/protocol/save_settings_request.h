#pragma once
#include <cstddef>
#include <string>

#include "common/audio/audio_format.h"
#include "common/protocol/field_reader.h"
#include "common/protocol/field_writer.h"
#include "common/settings/settings_data.h"

namespace sn {

// The general settings in the order and widths of request "b", 3035 bytes: recFolder[500],
// useDb[1], dbFolder[500], minLen[10], keepDays[10], sizeLimit[10], numberMode[1],
// splitTransfers[1], logging[1], hiddenNumbers[500], tariffFolder[500], recFilter[1],
// excludeList[500], includeList[500]. The numbers must be decimal integers (else kMalformed);
// useDb, splitTransfers and logging keep the low 8 bits of theirs, non-zero meaning on.
constexpr size_t kSaveSettingsLayoutSize = 3035;
void WriteSaveSettings(FieldWriter& w, const GeneralSettings& s);
void ReadSaveSettings(FieldReader& r, GeneralSettings& s);

// Request "b", 3191 bytes with its command field: startwithconsole[1], trey[1], the settings,
// fmt1 and fmt2 (AudioFormatRecord each; cbSize does not travel), autostart[1],
// syncSerial[30], ctiKind[1].
struct SaveSettingsRequest {
  static constexpr char kLetter = 'b';
  bool startWithConsole = false;
  bool trey = false;
  GeneralSettings general;
  AudioFormatRecord fmt1;
  AudioFormatRecord fmt2;
  // "1" automatic start, "0" start by demand; any other text changes nothing, so it stays text.
  std::string autostart;
  std::string syncSerial;  // the recorder whose line kind is set, or empty
  bool ctiKind = false;    // "1": that recorder's lines are extensions
  bool operator==(const SaveSettingsRequest&) const = default;
};
constexpr size_t kSaveSettingsRequestSize = 3191;
void WriteFields(FieldWriter& w, const SaveSettingsRequest& m);
void ReadFields(FieldReader& r, SaveSettingsRequest& m);

}  // namespace sn
