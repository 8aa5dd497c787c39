// The document templates of File > New: the two fixed HTML entries and the
// configured list of template_u.ini, and the reading of a template file from
// the syntax folder.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileSystem.h"

namespace kastrell {

struct IniBuffer;

// At most this many configured entries (commands 11479 .. 11576).
inline constexpr int kMaxTemplates = 98;
inline constexpr unsigned kFirstTemplateCommand = 11479;

struct TemplateEntry {
  std::u16string description;  // the menu text, shown as it is ("&" too)
  std::u16string file;         // a name of the syntax folder, or a path
  friend bool operator==(const TemplateEntry&, const TemplateEntry&) = default;
};

struct TemplateList {
  std::u16string html = u"template.html";    // [Templates] "HTML"
  std::u16string xhtml = u"templatex.html";  // [Templates] "XHTML"
  std::vector<TemplateEntry> entries;        // entry k is command kFirstTemplateCommand + k
  friend bool operator==(const TemplateList&, const TemplateList&) = default;
};

// The list without a "Number" key: the languages most often begun from scratch.
std::vector<TemplateEntry> DefaultTemplateEntries();
// Reads [Templates] and "Templates\k" ("Description", "File Name" or else
// "File"); "Number" is clamped to 0 .. kMaxTemplates. Null: the defaults.
TemplateList ReadTemplateList(const IniBuffer* ini);
// Writes the list, removing the sections of entries beyond it.
void WriteTemplateList(const TemplateList& list, IniBuffer* ini);

// The program's list, read at start (LoadTemplates) and written by the
// configuration dialog (SaveTemplates, false when the file was not written).
TemplateList& AppTemplates();
void LoadTemplates();
bool SaveTemplates();

// The text of a template file (found as syntax files are; decoded as
// description files are); the reason when it cannot be read.
FileError ReadTemplateFile(std::u16string_view name, std::u16string& text);

// The menu text of a description: "&" doubled, so it shows and is no mnemonic.
std::u16string TemplateMenuText(std::u16string_view description);

}  // namespace kastrell
