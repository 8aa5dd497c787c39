/*
 * Keeps the File > New template list. ReadTemplateList builds a TemplateList from the [Templates]
 * section and the numbered "Templates\k" sections, and WriteTemplateList writes one back.
 * LoadTemplates and SaveTemplates move the process-wide list from AppTemplates between it and the
 * template settings file. ReadTemplateFile finds a template as a syntax file and decodes it as a
 * description file.
 */
#include "lang/TemplateList.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "app/Directories.h"
#include "app/IniFiles.h"
#include "app/IniStore.h"
#include "lang/DescriptionFile.h"
#include "platform/Platform.h"
#include "platform/Utf.h"

namespace kastrell {

namespace {

constexpr std::u16string_view kSection = u"Templates";

// Section of entry k, e.g. k = 3 gives "Templates\3"; reading and writing both use it, so they
// number entries the same way.
std::u16string EntrySection(int k) { return std::u16string(kSection) + u"\\" + Utf8ToUtf16(std::to_string(k)); }

}  // namespace

std::vector<TemplateEntry> DefaultTemplateEntries() {
  return {{u"C/C++", u"template.cpp"},
          {u"Perl", u"template.pl"},
          {u"Java", u"template.java"},
          {u"Python", u"template.py"},
          {u"Shell", u"template.sh"}};
}

TemplateList ReadTemplateList(const IniBuffer* ini) {
  TemplateList list;
  list.entries = DefaultTemplateEntries();
  // Null ini: the built-in entries with the default HTML and XHTML names.
  if (!ini) return list;
  // The current value serves as the default, so a missing key keeps the built-in name.
  list.html = IniStore::GetString(ini, kSection, u"HTML", list.html).value_or(list.html);
  list.xhtml = IniStore::GetString(ini, kSection, u"XHTML", list.xhtml).value_or(list.xhtml);
  // Only whether "Number" exists decides: without it the defaults stay, while "Number=0" gives an
  // empty list.
  if (!IniStore::GetString(ini, kSection, u"Number")) return list;
  // A stored 150 is taken as 98 and a negative count as 0.
  const int n = std::clamp(IniStore::GetInt(ini, kSection, u"Number", 0), 0, kMaxTemplates);
  list.entries.clear();
  for (int k = 0; k < n; ++k) {
    const std::u16string section = EntrySection(k);
    TemplateEntry e;
    e.description = IniStore::GetString(ini, section, u"Description", u"").value_or(u"");
    std::optional<std::u16string> file = IniStore::GetString(ini, section, u"File Name");
    // "File Name" wins; "File" is read only when it is absent.
    if (!file) file = IniStore::GetString(ini, section, u"File", u"");
    e.file = file.value_or(u"");
    list.entries.push_back(std::move(e));
  }
  return list;
}

void WriteTemplateList(const TemplateList& list, IniBuffer* ini) {
  // Entries beyond kMaxTemplates are not written.
  const int n = std::min(int(list.entries.size()), kMaxTemplates);
  // The stored count is read before it is overwritten, to know which old sections must go.
  const int old = std::clamp(IniStore::GetInt(ini, kSection, u"Number", 0), 0, kMaxTemplates);
  IniStore::SetString(ini, kSection, u"HTML", list.html);
  IniStore::SetString(ini, kSection, u"XHTML", list.xhtml);
  IniStore::SetInt(ini, kSection, u"Number", n);
  for (int k = 0; k < n; ++k) {
    const std::u16string section = EntrySection(k);
    IniStore::SetString(ini, section, u"Description", list.entries[std::size_t(k)].description);
    IniStore::SetString(ini, section, u"File Name", list.entries[std::size_t(k)].file);
    // Drops the older key, so only "File Name" is left for the entry.
    IniStore::DeleteEntry(ini, section, u"File");
  }
  // Deletes from section n up to the old count, and always section n itself: old 5 and n 3 remove
  // "Templates\3" and "Templates\4"; old 0 and n 0 remove "Templates\0".
  for (int k = n; k < std::max(old, n + 1); ++k) IniStore::DeleteSection(ini, EntrySection(k));
}

TemplateList& AppTemplates() {
  static TemplateList list;
  return list;
}

void LoadTemplates() {
  const std::string path = IniPath(kTemplateIni);
  // Without a settings path the defaults apply.
  AppTemplates() = path.empty() ? ReadTemplateList(nullptr)
                                : IniStore::ReadFile(path, [](const IniBuffer* ini) { return ReadTemplateList(ini); });
}

bool SaveTemplates() {
  const std::string path = IniPath(kTemplateIni);
  // False without a path, else whatever Edit returns.
  return !path.empty() && IniStore::Edit(path, [](IniBuffer* ini) {
    WriteTemplateList(AppTemplates(), ini);
    return true;
  });
}

FileError ReadTemplateFile(std::u16string_view name, std::u16string& text) {
  const std::string path = SyntaxFileToRead(Utf16ToUtf8(name));
  // A name that resolves to no file is reported as ENOENT.
  if (path.empty()) return FileError{ENOENT, std::strerror(ENOENT)};
  std::string bytes;
  if (FileError err = LoadDescriptionFile(path, *CurrentPlatform().files, bytes)) return err;
  text = DecodeDescriptionFile(bytes);
  return FileError{};
}

std::u16string TemplateMenuText(std::u16string_view description) {
  std::u16string out;
  for (char16_t u : description) {
    // Each "&" is written twice: "Save & Run" becomes "Save && Run".
    if (u == u'&') out.push_back(u);
    out.push_back(u);
  }
  return out;
}

}  // namespace kastrell
