#pragma once
#include <array>
#include <string>
#include <vector>

#include "common/audio/audio_format.h"
#include "common/audio/codec_enumeration.h"
#include "common/settings/settings_data.h"

namespace sn::console {

// One UI language: exactly 168 texts once kept.
struct Language {
  std::string name;
  std::vector<std::string> texts;
};

// What the line grid shows of one line besides the language-dependent cells (on-line word,
// tone/pulse word), which follow `listenRow` and `lineDialModes`.
struct LineRow {
  std::string name;        // column 1, trimmed
  int port = 0;            // column 2: the line's number within its recorder, from 1
  std::string extension;   // column 4, only while recording
  std::string numberText;  // column 5, only while recording
};

// A device panel the login asks for, in order: one per recorder of the line list, then the
// idle-pattern and signal state of the VA list applied to the panel of that serial.
struct DevicePanelState {
  std::string serial;
  bool connected = false;
  bool synchronised = true;
  bool hasIdleValues = false;  // the VA boxes are filled (false also for "256")
  std::string idleA;
  std::string idleB;
  bool signalMissing = false;  // VA signal "-": "Нет" in red, detection and quality disabled
  int quality = 100;           // link quality 0..100 of the last status push
};

// The console's session: everything the login downloads, under the names every console page
// uses. Filled by the login on a copy and taken over whole when the login succeeds.
struct Session {
  bool loggedIn = false;
  std::string serverHost;
  bool serverIsLocal = false;
  // In reply order, index 0 the administrator. The console keeps no password of the reply
  // and the administrator's flags stay false.
  std::vector<UserData> users;
  std::string loginName;      // the trimmed name typed at login
  std::string loginPassword;  // kept only for the change-password dialog; wiped at exit
  bool isAdmin = false;
  bool mayChangeSettings = false;
  bool mayListenOnline = false;
  bool mayDeleteRecords = false;

  std::vector<Language> languages;
  int currentLanguage = -1;
  std::vector<std::string> currentTexts;

  std::vector<std::string> lineSerials;
  std::vector<int> connectedLines;
  std::vector<int> recordingLines;
  std::vector<int> lineDialModes;  // 0 not a VB line, 1 tone, 2 pulse
  std::vector<LineRow> lineRows;
  int listenRow = -1;
  bool hasLines = false;
  std::vector<DevicePanelState> devicePanels;

  bool autostart = false;
  bool startWithConsole = false;
  bool trayOn = false;

  std::string recFolder;
  bool useDb = false;
  std::string dbFolder;
  int minLen = 0;
  int keepDays = 0;
  int sizeLimit = 0;
  int numberMode = 0;
  std::string tariffFolder;
  int recFilter = 0;
  std::string excludeList;
  std::string includeList;
  bool splitTransfers = false;
  bool logging = false;
  std::string hiddenNumbers;

  AudioFormatRecord vbFormat;            // storage format of VB recordings
  AudioFormatRecord vaFormat;            // of VA and VC recordings
  std::vector<CodecListEntry> vbCodecs;  // formats offered for VB recordings
  std::vector<CodecListEntry> vaCodecs;  // for VA and VC recordings

  std::vector<std::string> deviceSerials;  // VA, then VB, then VC
  std::vector<bool> deviceCtiKinds;        // per serial: its lines are extensions

  // Playback copies in `tempFolder`, deleted at exit.
  std::string tempFolder;
  std::vector<std::string> tempFiles;

  // Text `index` of the language in use; the built-in text before a login.
  const std::string& Text(int index) const;
  // True for the administrator or a holder of the right.
  bool MayChangeSettings() const { return isAdmin || mayChangeSettings; }
  bool MayListenOnline() const { return isAdmin || mayListenOnline; }
  bool MayDeleteRecords() const { return isAdmin || mayDeleteRecords; }

  // Overwrites the password's bytes before dropping it.
  void WipePassword();
};

// The session's general settings as one record, and the session taking a record (a list
// of ";" alone, the wire's empty list, is kept empty).
GeneralSettings GeneralSettingsOf(const Session& session);
void TakeGeneralSettings(Session& session, const GeneralSettings& settings);

}  // namespace sn::console
