// The "设置目录" dialog's decision (dialog 107): the INI and syntax
// directories the user typed, checked and stored under `Install`. A changed
// INI directory takes effect at the next start; a changed syntax directory at
// once.
#pragma once
#include <string>

#include "app/Directories.h"

namespace kastrell {

class UserValues;

struct DirectoryChoice {
  std::u16string ini;     // as typed
  std::u16string syntax;  // as typed
};

struct DirectoryChoiceResult {
  bool ok = true;
  int refusedField = -1;  // 0 INI, 1 syntax
  std::string refusedPath;  // the expanded value, for 21547
  bool iniChanged = false;  // stored; the next start uses it (21462)
  bool syntaxChanged = false;  // stored and in dirs already
};

// The values the dialog opens with: the stored ones, else the folders in use.
DirectoryChoice CurrentDirectoryChoice(const UserValues& values, const Directories& dirs);
// Stores what differs (compared exactly) from the dialog's opening values.
// An INI directory into which no file can be written, or a syntax directory
// that cannot be listed, is refused (nothing is stored): the next start would
// fall back to the install directory. An empty syntax value goes back to the
// default folders.
DirectoryChoiceResult ApplyDirectoryChoice(UserValues& values, Directories& dirs, const DirectoryChoice& before,
                                           const DirectoryChoice& now);

}  // namespace kastrell
