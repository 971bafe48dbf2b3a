#pragma once
#include <QString>
#include <QTranslator>
#include <memory>
#include <string>

namespace sn::console::gui {

// Qt's own dialogs (message box buttons, file and folder dialogs) in the interface's language:
// Qt's translation "qtbase_<code>" from Qt's translations folder, installed for the language of
// the given name. A language Qt has no code or file for leaves Qt's dialogs in English.
class QtTranslations {
 public:
  // `folder` "": Qt's translations folder.
  explicit QtTranslations(QString folder = {});
  ~QtTranslations();

  void Apply(const std::string& languageName);
  // The code in use ("" for English), for the log and tests.
  const QString& code() const { return code_; }

  // The code of a language table's name ("Русский" "ru"); "" when unknown or English.
  static QString CodeOf(const std::string& languageName);

 private:
  QString folder_;
  QString code_;
  std::unique_ptr<QTranslator> translator_;
};

}  // namespace sn::console::gui
