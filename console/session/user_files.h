#pragma once
#include <string>

#include "console/session/session.h"

namespace sn::console {

// The console's per-user files "user", "host" and "conlan" live in $XDG_CONFIG_HOME/Sonaro
// (~/.config/Sonaro when unset), Windows-1251, each written whole through a rename.

// The folder; empty when neither XDG_CONFIG_HOME nor HOME names an absolute path.
std::string ConsoleConfigFolder();
// Creates the folder and its missing parents (mode 0700); false when it cannot be made.
bool EnsureConsoleConfigFolder(const std::string& folder);

// "user" and "host": the bytes up to the first zero, at most 255, as trimmed text; empty when
// the file does not open.
std::string ReadRememberedText(const std::string& path);
// The text exactly as typed (not trimmed), no terminator. False when it was not written.
bool WriteRememberedText(const std::string& path, const std::string& text);

// The login dialog's texts, from "conlan" over the dialog's own captions.
struct LoginDialogTexts {
  std::string rememberedLanguage = "Русский";
  std::string caption = "Подключение к серверу";
  std::string userLabel = "Имя пользователя:";
  std::string passwordLabel = "Пароль пользователя:";
  std::string serverLabel = "Имя или IP адрес сервера:";
  std::string connectButton = "Подключиться";
  std::string connectErrorText = "Ошибка соединения.";
  std::string loginRefusedText = "Неправильное имя или пароль!";
};

// Reads "conlan" over `texts`: eight entries, a length byte and that many bytes each; an
// entry of length 0 leaves its text alone, a short file stops the reading where it ends.
void ReadConlan(const std::string& path, LoginDialogTexts& texts);

// The eight entries of the language in use: its name, texts 102 to 106, 145, 144.
std::string ConlanBytes(const Language& language);
// Writes "conlan" from the session's language in use; false when there is none or the file
// was not replaced.
bool WriteConlan(const std::string& path, const Session& session);

}  // namespace sn::console
