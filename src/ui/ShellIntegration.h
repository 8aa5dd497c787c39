// "Explorer" of the file types: the desktop's Open With lists Kastrell for
// the MIME types (Qt's database) of the extensions of every type that has it
// on; turning it off takes only Kastrell's entry away.
#pragma once
#include <string>
#include <vector>

#include "lang/FileTypes.h"

namespace kastrell {

struct ShellTypeState {
  bool on = false;
  std::vector<std::u16string> extensions;
  std::u16string wildcard;
};

std::vector<ShellTypeState> ShellStates(const FileTypeTable& table);
// The MIME types of a type's extensions (and of an exact-name wildcard).
std::vector<std::string> MimeTypesOf(const ShellTypeState& type);
// Adds Kastrell for the types turned on and removes it for those turned off
// (unless a type still on claims the MIME type); false when mimeapps.list
// could not be written.
bool UpdateShellIntegration(const std::vector<ShellTypeState>& before, const std::vector<ShellTypeState>& after);

}  // namespace kastrell
