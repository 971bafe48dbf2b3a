#pragma once
#include <iosfwd>
#include <optional>
#include <string>

#include "common/settings/password_hash.h"
#include "common/settings/settings_data.h"

namespace sn::tools {

// The settings file of a new installation under `root`: ROOT/SNManager/data.
struct FirstSettingsOptions {
  std::string root;
  // The administrator's password; without one a random one is made.
  std::optional<std::string> adminPassword;
  PasswordHashLimits limits = PasswordHashLimits::Interactive();
};

enum class FirstSettingsOutcome { kCreated, kExists, kFailed };

struct FirstSettingsResult {
  FirstSettingsOutcome outcome = FirstSettingsOutcome::kFailed;
  std::string dataPath;
  std::string generatedPassword;  // set only when one was made
  std::string error;
};

constexpr const char* kAdministratorName = "Administrator";

// The settings of a new installation whose root is `root` (absolute, no trailing "/"): the
// administrator with the given password slot, the store and the call database in the root,
// the recorders' own storage formats, nothing filtered, nothing deleted automatically.
SettingsData NewInstallationSettings(const std::string& root, const std::string& passwordSlot);

// A random password of 16 letters and digits (no look-alike characters).
std::string GeneratePassword();

// Writes ROOT/SNManager/data unless one exists (an existing file is never replaced).
FirstSettingsResult CreateFirstSettings(const FirstSettingsOptions& options);

// The command line: sn-first-settings ROOT [--admin-password PW] | --help.
// Exit status 0 created, 1 error, 2 a settings file already exists.
int FirstSettingsMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace sn::tools
