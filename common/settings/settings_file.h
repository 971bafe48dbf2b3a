#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/audio/audio_format.h"
#include "common/settings/password_hash.h"
#include "common/settings/settings_data.h"
#include "common/system/log_file.h"

namespace sn {

// The settings file "data" in the manager's folder: a plain run of fields, no header.
// Integers 32-bit signed little-endian; a text is a 32-bit count N and N bytes of
// Windows-1251 text, scrambled (ScrambleSettingsText); a storage format is a 32-bit count X
// and the 18-byte record followed by X format-specific bytes.
//   nUsers; per user: name, password, allowedLines, description (texts), active, online,
//   settings, delete (bytes); recFolder, minLen, numberMode, tariffFolder, recFilter,
//   excludeList, includeList, fmt1, fmt2, keepDays, sizeLimit, splitTransfers (byte),
//   hiddenNumbers, logging (byte), useDb (byte), dbFolder. The file ends there.
constexpr const char* kSettingsFileName = "data";

enum class SettingsResult {
  kOk,
  kMissing,  // no file: nothing changes
  kDamaged,  // truncated or inconsistent: nothing changes
  kFailed,   // the file could not be read or written
};

// A storage format as the file holds it after its count X: the 18-byte record, then the X
// format-specific bytes (the record's cbSize is kept as it stands, X being what counts).
std::string StoredAudioFormatBytes(const StoredAudioFormat& format);
// From those 18 + X bytes; nullopt when fewer than 18.
std::optional<StoredAudioFormat> ParseStoredAudioFormat(std::string_view recordAndExtra);

// Parses the whole file. Every count and length is checked against the bytes that remain
// before it is used; on any fault `out` is left as it was and `error` says where.
bool ParseSettings(std::string_view bytes, SettingsData& out, std::string& error);

// The file's bytes, the formats as given (absent ones as the native formats; a native one
// as its 18 bytes with X = 0). Passwords are written as they stand.
std::string SerializeSettings(const SettingsData& settings);

// Reads `path` into `out`; nothing changes unless the result is kOk.
SettingsResult ReadSettingsFile(const std::string& path, SettingsData& out, std::string& error);

// Rewrites `path` whole and atomically from `settings`, keeping the file's mode (0600 for a
// new one): for the operator tools, which change a setting or two while nothing else writes.
bool RewriteSettingsFile(const std::string& path, const SettingsData& settings, std::string& error);

// The data server's copy of the file: it reads the file once and rewrites it whole from
// memory after every change.
class SettingsFile {
 public:
  // `log` may be null; faults are then only returned.
  SettingsFile(std::string path, PasswordHashLimits limits, const TextLog* log);

  // Fills `settings` from the file; a missing, unreadable or damaged file changes nothing
  // and is logged.
  SettingsResult Load(SettingsData& settings);

  // Rewrites the file from `settings` (temporary file, fsync, rename; mode 0600). Before
  // writing, every password slot that is not yet a hash is re-stored as one, and each
  // storage format is resolved: a native one is kept as its record; any other is replaced
  // by the system's full form of it (its format-specific bytes); one the system cannot
  // write is refused and logged, and the format last read or written is kept (the native
  // format when there is none). `settings` takes the written values only when the file was
  // written.
  SettingsResult Save(SettingsData& settings);

  // Test hook: see AtomicWriteOptions::beforeRename.
  void SetBeforeRename(std::function<bool(const std::string&)> hook) {
    beforeRename_ = std::move(hook);
  }

  const std::string& path() const { return path_; }
  const std::string& lastError() const { return lastError_; }

 private:
  void Log(const std::string& message) const;

  std::string path_;
  PasswordHashLimits limits_;
  const TextLog* log_;
  std::optional<StoredAudioFormat> lastFmt1_;
  std::optional<StoredAudioFormat> lastFmt2_;
  std::function<bool(const std::string&)> beforeRename_;
  std::string lastError_;
};

}  // namespace sn
