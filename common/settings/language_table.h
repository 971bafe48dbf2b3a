#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/database.h"

namespace sn {

// The console's texts: exactly 168 per language, looked up by index.
inline constexpr int kLanguageTextCount = 168;
inline constexpr std::string_view kBuiltInLanguageName = "Русский";

// The built-in Russian table in index order (UTF-8; the ellipses are the one character "…").
const std::array<std::string_view, kLanguageTextCount>& BuiltInRussianTexts();

// "TableLan" of "Language.mdb": the key column "ID" (the text's index) first, then one TEXT
// column per language named by the language; one row per text. SQLite keeps the texts as
// UTF-8; the data server turns them into 1251 for the wire.
// Creates the table holding the built-in Russian texts when it is missing; leaves an existing
// one as it is.
void CreateLanguageTable(Database& db);

// What the data server sends at login: the language names (every column after the key, in
// column order) and every text of every language row by row in key order, so the text of
// row r in language l is texts[r * names.size() + l].
struct LanguageTable {
  std::vector<std::string> names;
  std::vector<std::string> texts;
};
LanguageTable ReadLanguageTable(Database& db);

}  // namespace sn
