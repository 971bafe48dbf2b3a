#include "console/session/session.h"

#include <algorithm>

#include "common/settings/language_table.h"

namespace sn::console {

const std::string& Session::Text(int index) const {
  static const std::vector<std::string> kBuiltIn = [] {
    std::vector<std::string> texts;
    for (std::string_view t : BuiltInRussianTexts()) texts.emplace_back(t);
    return texts;
  }();
  static const std::string kEmpty;
  const auto& texts = currentTexts.size() == kLanguageTextCount ? currentTexts : kBuiltIn;
  return index >= 0 && index < static_cast<int>(texts.size()) ? texts[index] : kEmpty;
}

void Session::WipePassword() {
  // volatile keeps the compiler from dropping stores to a string about to be cleared.
  volatile char* p = loginPassword.data();
  for (size_t i = 0; i < loginPassword.size(); ++i) p[i] = 0;
  loginPassword.clear();
  loginPassword.shrink_to_fit();
}

GeneralSettings GeneralSettingsOf(const Session& s) {
  GeneralSettings g;
  g.recFolder = s.recFolder;
  g.useDb = s.useDb;
  g.dbFolder = s.dbFolder;
  g.minLen = s.minLen;
  g.keepDays = s.keepDays;
  g.sizeLimit = s.sizeLimit;
  g.numberMode = s.numberMode;
  g.tariffFolder = s.tariffFolder;
  g.recFilter = s.recFilter;
  g.excludeList = s.excludeList;
  g.includeList = s.includeList;
  g.splitTransfers = s.splitTransfers;
  g.logging = s.logging;
  g.hiddenNumbers = s.hiddenNumbers;
  return g;
}

void TakeGeneralSettings(Session& s, const GeneralSettings& g) {
  s.recFolder = g.recFolder;
  s.useDb = g.useDb;
  s.dbFolder = g.dbFolder;
  s.minLen = g.minLen;
  s.keepDays = g.keepDays;
  s.sizeLimit = g.sizeLimit;
  s.numberMode = g.numberMode;
  s.tariffFolder = g.tariffFolder;
  s.recFilter = g.recFilter;
  s.excludeList = g.excludeList == ";" ? std::string() : g.excludeList;
  s.includeList = g.includeList == ";" ? std::string() : g.includeList;
  s.splitTransfers = g.splitTransfers;
  s.logging = g.logging;
  s.hiddenNumbers = g.hiddenNumbers;
}

}  // namespace sn::console
