#include "console/session/user_files.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "common/system/atomic_file.h"
#include "common/text/text_codec.h"
#include "common/text/trimmed.h"
#include "console/private_folder.h"

namespace sn::console {
namespace {

constexpr size_t kRememberedMax = 255;
// The length byte holds at most this many bytes of text.
constexpr size_t kConlanEntryMax = 255;
constexpr int kConlanTextIndexes[] = {102, 103, 104, 105, 106, 145, 144};

bool ReadAll(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

bool WriteWhole(const std::string& path, const std::string& bytes) {
  std::string error;
  return WriteFileAtomically(path, bytes, AtomicWriteOptions{}, error);
}

}  // namespace

std::string ConsoleConfigFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') return std::string(config) + "/Sonaro";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.config/Sonaro";
  return {};
}

bool EnsureConsoleConfigFolder(const std::string& folder) {
  return MakePrivateFolder(folder).empty();
}

std::string ReadRememberedText(const std::string& path) {
  std::string bytes;
  if (!ReadAll(path, bytes)) return {};
  bytes = bytes.substr(0, bytes.find('\0'));
  if (bytes.size() > kRememberedMax) bytes.resize(kRememberedMax);
  return Trimmed(Cp1251ToUtf8(bytes));
}

bool WriteRememberedText(const std::string& path, const std::string& text) {
  return WriteWhole(path, Utf8ToCp1251(text));
}

void ReadConlan(const std::string& path, LoginDialogTexts& texts) {
  std::string bytes;
  if (!ReadAll(path, bytes)) {
    // As the dialog's defaults: no remembered language, the built-in messages.
    texts.rememberedLanguage = "Русский";
    texts.connectErrorText = "Ошибка соединения.";
    texts.loginRefusedText = "Неправильное имя или пароль!";
    return;
  }
  std::string* targets[] = {&texts.rememberedLanguage, &texts.caption,         &texts.userLabel,
                            &texts.passwordLabel,      &texts.serverLabel,     &texts.connectButton,
                            &texts.connectErrorText,   &texts.loginRefusedText};
  size_t at = 0;
  for (std::string* target : targets) {
    if (at >= bytes.size()) return;
    const size_t n = static_cast<unsigned char>(bytes[at++]);
    if (n == 0) continue;
    if (bytes.size() - at < n) return;
    *target = Cp1251ToUtf8(std::string_view(bytes).substr(at, n));
    at += n;
  }
}

std::string ConlanBytes(const Language& language) {
  std::string bytes;
  auto entry = [&](const std::string& text) {
    std::string raw = Utf8ToCp1251(text);
    if (raw.size() > kConlanEntryMax) raw.resize(kConlanEntryMax);
    bytes.push_back(static_cast<char>(static_cast<unsigned char>(raw.size())));
    bytes += raw;
  };
  entry(language.name);
  for (int index : kConlanTextIndexes)
    entry(index < static_cast<int>(language.texts.size()) ? language.texts[index] : std::string());
  return bytes;
}

bool WriteConlan(const std::string& path, const Session& session) {
  if (session.currentLanguage < 0 ||
      session.currentLanguage >= static_cast<int>(session.languages.size()))
    return false;
  return WriteWhole(path, ConlanBytes(session.languages[session.currentLanguage]));
}

}  // namespace sn::console
