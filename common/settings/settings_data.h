#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/audio/audio_format.h"

namespace sn {

// One console user; the user at index 0 of the list is the administrator.
struct UserData {
  std::string name;
  // The password slot as stored: a hash (IsPasswordHash), or, read from an older file, the
  // password itself until the next save re-stores it as a hash. Verify with VerifyPassword.
  std::string password;
  std::string allowedLines;  // number list of the extensions whose calls the user sees; empty: all
  std::string description;
  bool active = false;
  bool online = false;         // may listen live
  bool settings = false;       // may change settings, devices and lines
  bool deleteRecords = false;  // may delete records

  bool operator==(const UserData&) const = default;
};

// The general settings the consoles configure.
struct GeneralSettings {
  std::string recFolder;     // root of the store, the parent of "VoiceData"
  int32_t minLen = 0;        // only calls longer than this many seconds are kept
  int32_t numberMode = 0;    // 0 none, 1 call-accounting import, 2 tone and pulse, 3 CTI
  std::string tariffFolder;  // folder of the call-accounting program's database
  int32_t recFilter = 0;     // 0 all calls but excludeList, 1 only includeList
  std::string excludeList;
  std::string includeList;
  int32_t keepDays = 0;   // days before a recording is deleted, 0 never
  int32_t sizeLimit = 0;  // store limit in percent of its disk
  bool splitTransfers = false;
  std::string hiddenNumbers;
  bool logging = false;
  bool useDb = false;
  std::string dbFolder;  // folder of "Records.mdb"

  bool operator==(const GeneralSettings&) const = default;
};

// Everything the settings file "data" holds. fmt1 is the storage format of VB recordings,
// fmt2 that of VA and VC recordings; absent until a file has been read.
struct SettingsData {
  std::vector<UserData> users;
  GeneralSettings general;
  std::optional<StoredAudioFormat> fmt1;
  std::optional<StoredAudioFormat> fmt2;

  bool operator==(const SettingsData&) const = default;
};

}  // namespace sn
