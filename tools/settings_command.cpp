#include "tools/settings_command.h"

#include <sys/stat.h>

#include <array>
#include <optional>
#include <ostream>

#include "common/settings/settings_file.h"
#include "common/system/atomic_file.h"
#include "common/system/program_usage.h"

namespace sn::tools {
namespace {

// The number sources by their numberMode value.
constexpr std::array<const char*, 4> kNumberSources = {"none", "accounting", "tone", "cti"};
constexpr std::array<const char*, 4> kNumberSourceTexts = {
    "none", "call accounting (Calls.dbf)", "tone and pulse digits of VB lines", "CTI"};

std::optional<int> ParseNumberSource(const std::string& text) {
  for (size_t i = 0; i < kNumberSources.size(); ++i)
    if (text == kNumberSources[i]) return static_cast<int>(i);
  return std::nullopt;
}

std::string NumberSourceText(int32_t mode) {
  if (mode >= 0 && static_cast<size_t>(mode) < kNumberSourceTexts.size())
    return std::string(kNumberSources[mode]) + ": " + kNumberSourceTexts[mode];
  return "unknown (" + std::to_string(mode) + ")";
}

void Show(const SettingsData& s, std::ostream& out) {
  const GeneralSettings& g = s.general;
  const char* yesNo[] = {"no", "yes"};
  out << "number source:       " << NumberSourceText(g.numberMode) << "\n"
      << "store folder:        " << g.recFolder << "/VoiceData\n"
      << "database folder:     " << g.dbFolder << "\n"
      << "minimum call length: " << g.minLen << " s\n"
      << "recording filter:    "
      << (g.recFilter == 1        ? "only " + g.includeList
          : g.excludeList.empty() ? "none"
                                  : "all but " + g.excludeList)
      << "\n"
      << "keep days:           " << g.keepDays << (g.keepDays == 0 ? " (for ever)" : "") << "\n"
      << "size limit:          " << g.sizeLimit << " %\n"
      << "split transfers:     " << yesNo[g.splitTransfers] << "\n"
      << "logging:             " << yesNo[g.logging] << "\n"
      << "call database:       " << yesNo[g.useDb] << "\n"
      << "users:              ";
  for (const UserData& u : s.users) out << " \"" << u.name << "\"";
  out << "\n";
}

}  // namespace

const char* SettingsUsage() {
  return R"(Usage: sn-settings ROOT [--number-source none|accounting|tone|cti]

Shows the settings of the install root ROOT (the file ROOT/SNManager/data), passwords left
out. With --number-source it sets where the recording manager takes the calls' numbers from:

  none        no numbers
  accounting  the call-accounting program's table Calls.dbf
  tone        the tone and pulse digits dialled on VB lines
  cti         the CTI connector's event files

The file is rewritten whole; a running manager takes the change at once, a data server at
its next start (it keeps its own copy).
)";
}

int RunSettingsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  auto usage = [&](const std::string& why) {
    err << "sn-settings: " << why << "\n(see sn-settings --help)\n";
    return kExitUsage;
  };
  std::optional<int> numberSource;
  std::vector<std::string> positional;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (IsHelpOption(a)) {
      out << SettingsUsage();
      return 0;
    } else if (a == "--number-source") {
      numberSource = i + 1 < args.size() ? ParseNumberSource(args[++i]) : std::nullopt;
      if (!numberSource) return usage("--number-source takes none, accounting, tone or cti");
    } else if (a.size() > 1 && a[0] == '-') {
      return usage("unknown option " + a);
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 1) return usage("one ROOT is needed");
  std::string root = positional[0];
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  const std::string path = root + "/SNManager/" + kSettingsFileName;

  SettingsData settings;
  std::string error;
  switch (ReadSettingsFile(path, settings, error)) {
    case SettingsResult::kOk:
      break;
    case SettingsResult::kMissing:
      err << "sn-settings: " << path << " does not exist (scripts/install writes it)\n";
      return 1;
    default:
      err << "sn-settings: " << path << ": " << error << "\n";
      return 1;
  }
  if (numberSource && settings.general.numberMode != *numberSource) {
    settings.general.numberMode = *numberSource;
    if (!RewriteSettingsFile(path, settings, error)) {
      err << "sn-settings: " << path << ": " << error << "\n";
      return 1;
    }
  }
  Show(settings, out);
  return 0;
}

}  // namespace sn::tools
