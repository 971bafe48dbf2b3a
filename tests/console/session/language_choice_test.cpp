#include "console/session/language_choice.h"

#include <gtest/gtest.h>

namespace sn::console {
namespace {

Language Named(const std::string& name, size_t texts) {
  return Language{name, std::vector<std::string>(texts, name)};
}

TEST(LanguageChoice, KeepsOnlyWholeTablesInOrderAndAppliesByExactName) {
  Session s;
  s.languages = KeptLanguages({Named("Русский", 168), Named("Deutsch", 100), Named("English", 168),
                               Named("Français", 169)});
  ASSERT_EQ(s.languages.size(), 2u);
  EXPECT_EQ(s.languages[1].name, "English");
  const struct {
    const char* name;
    int chosen;
  } cases[] = {{"English", 1}, {"english", 0}, {"Deutsch", 0}, {"Русский", 0}};
  for (const auto& c : cases) {
    ApplyLanguage(s, c.name);
    EXPECT_EQ(s.currentLanguage, c.chosen) << c.name;
    EXPECT_EQ(s.Text(5), s.languages[c.chosen].name) << c.name;
  }
}

TEST(LanguageChoice, NoLanguageGivesTheBuiltInTable) {
  Session s;
  EXPECT_EQ(s.Text(144), "Неправильное имя или пароль!");  // before any login too
  ApplyLanguage(s, "English");
  ASSERT_EQ(s.languages.size(), 1u);
  EXPECT_EQ(s.languages[0].name, "Русский");
  EXPECT_EQ(s.currentLanguage, 0);
  EXPECT_EQ(s.Text(97), "Прослушать с помощью…");
  EXPECT_EQ(s.Text(168), "");
}

}  // namespace
}  // namespace sn::console
