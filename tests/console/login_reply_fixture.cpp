/*
 * Serialises a readable description of a server's state into the byte stream of a login reply.
 * Bytes writes the sections one after another as fixed-width fields, most lists preceded by their
 * count, so a reader can find a section only by having consumed the earlier ones exactly.
 * StandardLoginReply fills in a consistent set of parts that tests then alter before calling
 * Bytes.
 */
#include "login_reply_fixture.h"

#include <algorithm>

#include "common/protocol/fixed_width_field.h"
#include "common/settings/language_table.h"
#include "common/text/text_codec.h"

namespace sn::test {

std::string Field(const std::string& text, size_t width) {
  std::string bytes(width, '\0');
  TextToFieldBytes(text, bytes);
  return bytes;
}

std::string ConlanEntries(std::initializer_list<std::string> texts) {
  std::string bytes;
  for (const auto& t : texts) {
    const std::string raw = Utf8ToCp1251(t);
    // The length is that of the 1251 bytes, not of the UTF-8 text: "Да" is four bytes in UTF-8 but
    // gives a length of 2. One byte holds it, so a text may have at most 255.
    bytes.push_back(static_cast<char>(raw.size()));
    bytes += raw;
  }
  return bytes;
}

std::string LoginReplyFixture::Bytes() const {
  std::string out = Field("1", 1);
  out += Field(std::to_string(languages.size()), 10);
  size_t most = 0;
  for (auto& l : languages) {
    out += Field(l.name, 30);
    most = std::max(most, l.texts.size());
  }
  // Index by index, all languages of one index together; a short language ends early, so
  // the texts after its end shift onto the next languages as a real short table does.
  std::vector<std::string> texts;
  // With A = {a0, a1}, B = {b0} and C = {c0, c1} the order is a0 b0 c0 a1 c1. A reader dealing the
  // texts out in threes then gives c1 to B.
  for (size_t i = 0; i < most; ++i)
    for (auto& l : languages)
      if (i < l.texts.size()) texts.push_back(l.texts[i]);
  out += Field(std::to_string(texts.size()), 10);
  for (auto& t : texts) out += Field(t, 90);
  out += Field(std::to_string(users.size()), 10);
  for (auto& u : users)
    out += Field(u.name, 100) + Field("", 100) + Field(u.active, 1) + Field(u.online, 1) +
           Field(u.allowedLines, 500) + Field(u.settings, 1) + Field(u.del, 1) +
           Field(u.description, 500);
  out += Field(std::to_string(lines.size()), 10);
  for (auto& l : lines) {
    out += Field(l.connected, 1) + Field(l.serial, 30) + Field(l.name, 30) + Field(l.recording, 1) +
           Field(l.call ? "1" : "0", 1);
    // These fields exist only for a line with a call, so records differ in length: 64 bytes
    // without one and 146 with. A reader has to look at the call flag before it can find the next
    // line.
    if (l.call) out += Field(l.number, 40) + Field(l.extension, 40) + Field(l.direction, 2);
    out += Field(l.dialMode, 1);
  }
  out += Field(autostart, 1) + Field(startWithConsole, 1) + Field(trey, 1);
  static constexpr size_t kSettingWidths[] = {500, 1,  500, 1,   10, 10, 10, 10,
                                              500, 10, 500, 500, 10, 1,  500};
  // Fifteen fields are written whatever `settings` holds: missing ones come out empty and extra
  // ones are ignored, so the sections after them keep their place.
  for (size_t i = 0; i < 15; ++i)
    out += Field(i < settings.size() ? settings[i] : "", kSettingWidths[i]);
  for (auto* fmt : {&fmt1, &fmt2})
    for (size_t i = 0; i < 6; ++i) out += Field(i < fmt->size() ? (*fmt)[i] : "0", 10);
  // Codec lists carry no count. "yes" announces another entry and "no" ends the list, so an empty
  // list is just "no".
  for (auto* list : {&codecs1, &codecs2}) {
    for (auto& c : *list) {
      out += Field("yes", 3);
      for (size_t i = 0; i < 6; ++i) out += Field(i < c.format.size() ? c.format[i] : "0", 10);
      out += Field(c.name, 100);
    }
    out += Field("no", 3);
  }
  out += Field(std::to_string(va.size()), 10);
  for (auto& d : va)
    out += Field(d.serial, 30) + Field(d.idleA, 3) + Field(d.idleB, 3) + Field(d.signal, 1) +
           Field(d.ctiKind, 1);
  for (auto* list : {&vb, &vc}) {
    out += Field(std::to_string(list->size()), 10);
    for (auto& d : *list) out += Field(d.serial, 30) + Field(d.flag, 1);
  }
  return out;
}

// Takes the count as text, so a test can also send one that is not a number or does not match any
// data.
std::string LoginReplyFixture::WithLanguageCount(const std::string& count) {
  return Field("1", 1) + Field(count, 10);
}

LoginReplyFixture StandardLoginReply() {
  LoginReplyFixture f;
  std::vector<std::string> russian(BuiltInRussianTexts().begin(), BuiltInRussianTexts().end());
  std::vector<std::string> english;
  for (size_t i = 0; i < russian.size(); ++i) english.push_back("EN " + std::to_string(i));
  // These indexes are written without a check, so the built-in table must hold at least 146 texts.
  english[1] = "DEVICES/LINES";
  english[102] = "Connect to server";
  english[144] = "Wrong name or password!";
  english[145] = "Connection error.";
  // Leaves out the last text. German is the last language, so nothing follows its gap and no other
  // text shifts.
  std::vector<std::string> german(english.begin(), english.end() - 1);
  // Replaces the first two characters, so "EN 5" becomes "DE 5", while text 1 stays
  // "DEVICES/LINES" as it already begins with "DE".
  for (auto& t : german) t = "DE" + t.substr(2);
  f.languages = {{"Русский", russian}, {"English", english}, {"Deutsch", german}};
  // name, active, online, allowed lines, settings, delete, description
  f.users = {{"Administrator", "", "", "", "", "", "Администратор системы"},
             {"ivanov", "1", "1", "101;102", "1", "0", "Иванов"},
             {"petrov", "0", "0", "", "0", "1", "Петров"}};
  const std::string va = "ZOVRAK_VA100001", vb = "ZOVRAK_VB200002";
  // connected, serial, name, recording, call, number, extension, direction, dial mode
  f.lines = {{"1", va, "Приёмная", "0", false, "", "", "1", "1"},
             {"1", va, "Бухгалтерия", "1", true, "", "204", "1", "1"},
             {"0", va, "Склад", "0", true, "5551234", "205", "0", "1"},
             {"1", vb, "Город 1", "1", true, "4957778899", "101", "0", "1"},
             {"1", vb, "Город 2", "0", false, "", "", "1", "0"}};
  f.settings = {"/srv/Sonaro", "1", "/srv/Sonaro/db", "", "5", "30", "90", "3", "", "0", ";", ";",
                "1",           "1", "100;101"};
  f.fmt1 = {"6", "8000", "1", "8", "1", "8000"};
  f.fmt2 = {"1", "16000", "1", "16", "2", "8000"};
  f.codecs1 = {{{"6", "8000", "1", "8", "1", "8000"}, "CCITT A-Law, 8,000 kHz, 8 bit, mono"}};
  f.codecs2 = {{{"49", "1625", "1", "0", "65", "8000"}, "GSM 6.10, 8,000 kHz, mono"},
               {{"85", "1000", "1", "0", "1", "8000"}, "MPEG Layer-3, 8 kbit/s, 8,000 kHz, mono"}};
  f.va = {{va, "256", "256", "-", "1"}};
  f.vb = {{vb, "0"}};
  f.vc = {{"ZOVRAK_VC300003", "1"}};
  return f;
}

}  // namespace sn::test
