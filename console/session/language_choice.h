#pragma once
#include <string_view>
#include <vector>

#include "console/session/session.h"

namespace sn::console {

// The built-in Russian table as a language named "Русский".
Language BuiltInLanguage();

// Keeps the languages with exactly 168 texts, in the order received.
std::vector<Language> KeptLanguages(std::vector<Language> received);

// Makes the language of that exact name the one in use; without languages the built-in table
// becomes the only one; an unknown name takes the first. Sets `currentLanguage` and
// `currentTexts`; the captions are the windows' business.
void ApplyLanguage(Session& session, std::string_view name);

}  // namespace sn::console
