// Qt's own texts (the file, colour and font dialogs, standard buttons) in the
// interface language: Qt's translation file for the language, when the
// system has it.
#pragma once
#include <string>

namespace kastrell {

// The base name of Qt's translation for an interface language ("" for
// English, which Qt speaks without one).
std::string QtTranslationName(int language);
// Replaces the installed Qt translation with the language's; a missing file
// leaves Qt in English. Returns whether a translation is installed.
bool InstallQtTranslation(int language);

}  // namespace kastrell
