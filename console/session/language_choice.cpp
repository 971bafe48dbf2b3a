#include "console/session/language_choice.h"

#include <algorithm>

#include "common/settings/language_table.h"

namespace sn::console {

Language BuiltInLanguage() {
  Language lan;
  lan.name = std::string(kBuiltInLanguageName);
  for (std::string_view t : BuiltInRussianTexts()) lan.texts.emplace_back(t);
  return lan;
}

std::vector<Language> KeptLanguages(std::vector<Language> received) {
  std::erase_if(received, [](const Language& l) {
    return l.texts.size() != static_cast<size_t>(kLanguageTextCount);
  });
  return received;
}

void ApplyLanguage(Session& session, std::string_view name) {
  auto& langs = session.languages;
  const auto match =
      std::find_if(langs.begin(), langs.end(), [&](const Language& l) { return l.name == name; });
  if (match != langs.end()) {
    session.currentLanguage = static_cast<int>(match - langs.begin());
  } else {
    if (langs.empty()) langs.push_back(BuiltInLanguage());
    session.currentLanguage = 0;
  }
  session.currentTexts = langs[session.currentLanguage].texts;
}

}  // namespace sn::console
