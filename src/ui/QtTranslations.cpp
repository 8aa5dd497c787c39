/*
 * Installs Qt's own translation for the interface language. A fixed table maps a language number
 * to the base name of Qt's translation file. InstallQtTranslation keeps at most one translator
 * alive in a function static and removes the previous one before loading the new one.
 */
#include "ui/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <map>
#include <memory>

#include "app/Language.h"

namespace kastrell {

std::string QtTranslationName(int language) {
  // Later language tables add their code pages here.
  static const std::map<int, std::string> names = {{kBuiltInLanguage, "qtbase_zh_CN"}, {936, "qtbase_zh_CN"}};
  const auto it = names.find(language);
  return it == names.end() ? std::string() : it->second;
}

bool InstallQtTranslation(int language) {
  // The translator must stay alive while it is installed, so it is kept here between calls.
  static std::unique_ptr<QTranslator> installed;
  if (installed) {
    QCoreApplication::removeTranslator(installed.get());
    installed.reset();
  }
  const std::string name = QtTranslationName(language);
  // The old translator is already removed at this point, so an early return leaves Qt with no
  // translation.
  if (name.empty() || !QCoreApplication::instance()) return false;
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(QString::fromStdString(name), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) return false;
  if (!QCoreApplication::installTranslator(translator.get())) return false;
  installed = std::move(translator);
  return true;
}

}  // namespace kastrell
