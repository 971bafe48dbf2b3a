#pragma once
#include <iosfwd>
#include <string>
#include <vector>

namespace sn::tools {

// The operator command sn-settings: shows the settings file ROOT/SNManager/data as text (no
// password is ever shown) and sets its number source, for set-ups without a console. The
// file is rewritten whole and atomically; what is not asked for stays as it was.
// Returns the exit status: 0 done, 1 failure, 2 wrong usage.
int RunSettingsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

const char* SettingsUsage();

}  // namespace sn::tools
