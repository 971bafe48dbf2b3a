#include "console/gui/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <cstdio>

namespace sn::console::gui {
namespace {

// The languages' own names, as a language table names its language.
struct NamedCode {
  const char* name;
  const char* code;
};
constexpr NamedCode kCodes[] = {
    {"Русский", "ru"}, {"Українська", "uk"}, {"Deutsch", "de"}, {"English", ""}};

}  // namespace

QtTranslations::QtTranslations(QString folder)
    : folder_(folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder) {}

QtTranslations::~QtTranslations() {
  if (translator_) QCoreApplication::removeTranslator(translator_.get());
}

QString QtTranslations::CodeOf(const std::string& languageName) {
  const QString name = QString::fromStdString(languageName).trimmed();
  for (const NamedCode& c : kCodes)
    if (name.compare(QString::fromUtf8(c.name), Qt::CaseInsensitive) == 0) return c.code;
  return {};
}

void QtTranslations::Apply(const std::string& languageName) {
  const QString code = CodeOf(languageName);
  if (code == code_ && (code.isEmpty() || translator_)) return;
  if (translator_) {
    QCoreApplication::removeTranslator(translator_.get());
    translator_.reset();
  }
  code_ = code;
  if (code.isEmpty()) return;
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load("qtbase_" + code, folder_)) {
    std::fprintf(stderr, "SNConsole: no Qt translation qtbase_%s in %s\n",
                 code.toStdString().c_str(), folder_.toStdString().c_str());
    return;
  }
  QCoreApplication::installTranslator(translator.get());
  translator_ = std::move(translator);
}

}  // namespace sn::console::gui
