#pragma once
#include <cstddef>
#include <mutex>
#include <optional>
#include <semaphore>
#include <string>
#include <vector>

#include "common/audio/codec_enumeration.h"
#include "common/settings/language_table.h"
#include "common/settings/password_hash.h"
#include "common/settings/settings_data.h"
#include "common/settings/settings_file.h"
#include "common/system/log_file.h"
#include "server/requests/login_throttle.h"
#include "server/watchers/active_recordings.h"

namespace sn::server {

// The settings with the users, what is recorded now, and what the logins check against.
// Everything but the password-check slots, the throttle and the dummy slot is under
// dataLock (`DataLock`, no time-out).
struct SettingsStore {
  SettingsStore(const std::string& managerDir, PasswordHashLimits limits, const TextLog* log)
      : settingsFile(managerDir + "/" + kSettingsFileName, limits, log), passwordLimits(limits) {}

  std::mutex dataLock;
  SettingsData settings;
  SettingsFile settingsFile;
  ActiveRecordings activeRecordings;  // kept by the spool watcher

  LanguageTable languages;  // loaded at start-up, read-only afterwards

  // `CodecList1` and `CodecList2`, built by the first login.
  std::optional<std::vector<CodecListEntry>> codecList1;
  std::optional<std::vector<CodecListEntry>> codecList2;

  // Password checks are slow and memory-hungry by design: at most this many at once.
  static constexpr std::ptrdiff_t kParallelPasswordChecks = 4;
  std::counting_semaphore<kParallelPasswordChecks> passwordChecks{kParallelPasswordChecks};
  const PasswordHashLimits passwordLimits;  // new passwords are hashed with these
  // Checked for a name no user has (DummySlot).
  std::once_flag dummySlotMade;
  std::string dummySlot;
  LoginThrottle loginThrottle;  // its own lock
};

}  // namespace sn::server
