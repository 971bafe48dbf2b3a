#include "common/settings/language_table.h"

#include <gtest/gtest.h>

#include "common/text/text_codec.h"
#include "support/temp_dir.h"

namespace sn {
namespace {

// Texts of the console's built-in Russian table, copied by hand.
const std::pair<int, const char*> kGolden[] = {
    {0, "ПО для"},
    {1, "УСТРОЙСТВА/ЛИНИИ"},
    {19, "T"},
    {20, "P"},
    {55, "- Количество дней, по истечению которых, запись удаляется (0 - не удаляется)"},
    {97, "Прослушать с помощью\u2026"},
    {109, "телефонных        разговоров"},
    {144, "Неправильное имя или пароль!"},
    {145, "Ошибка соединения."},
    {164, "Загрузка\u2026"},
    {167, "отчет за"},
};

TEST(BuiltInRussianTexts, HoldsTheTextsInIndexOrder) {
  const auto& texts = BuiltInRussianTexts();
  ASSERT_EQ(texts.size(), 168u);
  for (const auto& [index, text] : kGolden) EXPECT_EQ(texts[index], text) << index;
  // Every text goes whole into the login reply's 90-byte field of 1251 text, and no
  // character is lost on the way.
  for (const auto& text : texts) {
    const std::string wire = Utf8ToCp1251(text);
    EXPECT_LE(wire.size(), 90u) << text;
    EXPECT_EQ(Cp1251ToUtf8(wire), text);
  }
}

TEST(LanguageTable, DatabaseHoldsOneRussianColumnOf168RowsInKeyOrder) {
  test::TempDir dir;
  Database db = Database::Create(dir / "Language.mdb");
  CreateLanguageTable(db);
  Statement info = db.Prepare("SELECT name FROM pragma_table_info('TableLan') ORDER BY cid");
  ASSERT_TRUE(info.Step());
  EXPECT_EQ(info.ColumnText(0), "ID");
  ASSERT_TRUE(info.Step());
  EXPECT_EQ(info.ColumnText(0), "Русский");
  EXPECT_FALSE(info.Step());

  const LanguageTable table = ReadLanguageTable(db);
  ASSERT_EQ(table.names, std::vector<std::string>{"Русский"});
  ASSERT_EQ(table.texts.size(), 168u);
  for (const auto& [index, text] : kGolden) EXPECT_EQ(table.texts[index], text) << index;

  // SQLite keeps TEXT as UTF-8: the stored bytes are the UTF-8 bytes.
  Statement bytes = db.Prepare("SELECT hex(CAST(\"Русский\" AS BLOB)) FROM TableLan WHERE ID = 0");
  ASSERT_TRUE(bytes.Step());
  EXPECT_EQ(bytes.ColumnText(0), "D09FD09E20D0B4D0BBD18F");  // "ПО для"
}

TEST(LanguageTable, AnExistingTableIsLeftAlone) {
  test::TempDir dir;
  Database db = Database::Create(dir / "Language.mdb");
  CreateLanguageTable(db);
  db.Exec("UPDATE TableLan SET \"Русский\" = 'своё' WHERE ID = 5");
  CreateLanguageTable(db);
  const LanguageTable table = ReadLanguageTable(db);
  ASSERT_EQ(table.texts.size(), 168u);
  EXPECT_EQ(table.texts[5], "своё");
}

TEST(LanguageTable, TwoLanguagesInterleaveRowByRow) {
  test::TempDir dir;
  Database db = Database::Create(dir / "Language.mdb");
  db.Exec(
      "CREATE TABLE TableLan (K INTEGER PRIMARY KEY, \"Русский\" TEXT, English TEXT);"
      "INSERT INTO TableLan VALUES (2, 'в', 'c'), (0, 'а', 'a'), (1, 'б', 'b');");
  const LanguageTable table = ReadLanguageTable(db);
  EXPECT_EQ(table.names, (std::vector<std::string>{"Русский", "English"}));
  EXPECT_EQ(table.texts, (std::vector<std::string>{"а", "a", "б", "b", "в", "c"}));
}

}  // namespace
}  // namespace sn
