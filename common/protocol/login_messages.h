#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "common/audio/audio_format.h"
#include "common/audio/codec_enumeration.h"
#include "common/protocol/field_reader.h"
#include "common/protocol/field_writer.h"
#include "common/settings/settings_data.h"

namespace sn {

// Request "a": userName[100], password[100].
struct LoginRequest {
  static constexpr char kLetter = 'a';
  std::string userName;
  std::string password;
  bool operator==(const LoginRequest&) const = default;
};
void WriteFields(FieldWriter& w, const LoginRequest& m);
void ReadFields(FieldReader& r, LoginRequest& m);

// The interface languages: nLang[10], nLang x name[30], nTexts[10], nTexts x text[90]; text k
// belongs to language k mod nLang.
struct LanguageSection {
  std::vector<std::string> names;
  std::vector<std::string> texts;
  bool operator==(const LanguageSection&) const = default;
};

// What a line is in the middle of, from the CTI line table.
struct LineCall {
  std::string number;     // [40]
  std::string extension;  // [40]
  int direction = 0;      // [2]: not 0 incoming
  bool operator==(const LineCall&) const = default;
};

// LineStatusRecord: connected[1], serial[30], lineName[30], recording[1], call[1], only with
// a call number[40], extension[40], direction[2], then dialMode[1]. 64 or 146 bytes.
struct LineStatusRecord {
  bool connected = false;
  std::string serial;
  std::string lineName;
  bool recording = false;
  std::optional<LineCall> call;
  bool toneDialling = true;  // dialMode "1" tone, "0" pulse (meaningful for VB lines)
  bool operator==(const LineStatusRecord&) const = default;
};
constexpr size_t kLineStatusSize = 64;
constexpr size_t kLineStatusWithCallSize = 146;
void WriteFields(FieldWriter& w, const LineStatusRecord& line);
void ReadFields(FieldReader& r, LineStatusRecord& line);

// The recorders of the login reply.
struct VaDeviceEntry {   // 38 bytes
  std::string serial;    // [30]
  int idleA = 256;       // [3]; 256 and 256: no idle pattern learned
  int idleB = 256;       // [3]
  std::string signal;    // [1]: "+" frames arrive, "-" none
  bool ctiKind = false;  // [1]: the recorder's lines are extensions
  bool operator==(const VaDeviceEntry&) const = default;
};
struct VbDeviceEntry {  // 31 bytes
  std::string serial;
  bool ctiKind = false;
  bool operator==(const VbDeviceEntry&) const = default;
};
struct VcDeviceEntry {  // 31 bytes: serial[30] and a flag that is always "1"
  std::string serial;
  bool operator==(const VcDeviceEntry&) const = default;
};
void WriteFields(FieldWriter& w, const VaDeviceEntry& e);
void ReadFields(FieldReader& r, VaDeviceEntry& e);
void WriteFields(FieldWriter& w, const VbDeviceEntry& e);
void ReadFields(FieldReader& r, VbDeviceEntry& e);
void WriteFields(FieldWriter& w, const VcDeviceEntry& e);
void ReadFields(FieldReader& r, VcDeviceEntry& e);

// The general settings as the login reply carries them, 3063 bytes: recFolder[500],
// useDb[1], dbFolder[500], a reserved empty byte, minLen[10], keepDays[10], sizeLimit[10],
// numberMode[10], tariffFolder[500], recFilter[10], excludeList[500], includeList[500],
// splitTransfers[10], logging[1], hiddenNumbers[500].
constexpr size_t kLoginSettingsSize = 3063;
void WriteLoginSettings(FieldWriter& w, const GeneralSettings& s);
void ReadLoginSettings(FieldReader& r, GeneralSettings& s);

// The most lines the device tables can hold: 5 VA x 30, 25 VB x 4, 25 VC x 8.
constexpr size_t kMaxLines = 450;

// LoginReply: refused, the single field "0"[1]; accepted, "1"[1] and the session state.
struct LoginReply {
  bool accepted = false;
  LanguageSection languages;
  std::vector<UserData> users;  // index 0 the administrator
  std::vector<LineStatusRecord> lines;
  bool autostart = false;
  bool startWithConsole = false;
  bool trey = false;
  GeneralSettings general;
  AudioFormatRecord fmt1;  // VB recordings
  AudioFormatRecord fmt2;  // VA and VC recordings
  std::vector<CodecListEntry> codecs1;
  std::vector<CodecListEntry> codecs2;
  std::vector<VaDeviceEntry> va;
  std::vector<VbDeviceEntry> vb;
  std::vector<VcDeviceEntry> vc;
  bool operator==(const LoginReply&) const = default;
};
void WriteFields(FieldWriter& w, const LoginReply& m);
void ReadFields(FieldReader& r, LoginReply& m);

}  // namespace sn
