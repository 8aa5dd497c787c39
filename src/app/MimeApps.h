// The desktop's file associations of the user ($XDG_CONFIG_HOME/mimeapps.list):
// the program's desktop entry added to or taken from the "Added
// Associations" of some MIME types, every other line kept as it was.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace kastrell {

inline constexpr std::string_view kDesktopEntryName = "kastrell.desktop";

// The text of a mimeapps.list with desktop listed for every MIME type of add
// and no longer listed for those of remove (a line left empty goes); other
// applications' entries, other sections and comments stay byte for byte.
std::string EditAddedAssociations(std::string_view text, const std::vector<std::string>& add,
                                  const std::vector<std::string>& remove, std::string_view desktop = kDesktopEntryName);

// $XDG_CONFIG_HOME/mimeapps.list, else ~/.config/mimeapps.list; empty when
// neither variable is set.
std::string MimeAppsListPath();

// Reads, edits and replaces the file (created when missing); true when
// nothing had to change or the file was written.
bool UpdateMimeAppsList(const std::string& path, const std::vector<std::string>& add,
                        const std::vector<std::string>& remove, std::string_view desktop = kDesktopEntryName);

}  // namespace kastrell
