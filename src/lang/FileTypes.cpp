/*
 * Builds the built-in file-type table, reads and writes the table from the settings ini and the
 * per-user values, matches a path and first line to a type, and gives documents their types by
 * acquiring and releasing syntax and completion data. One process-wide table from AppFileTypes is
 * shared by every document, and each document records the indices it acquired so that ReleaseData
 * undoes exactly those. Loading and saving replace the table, so every document first releases its
 * data, then the table is read or written, and only then does ReapplyAll give each document a type
 * again. Types sit at fixed indices: the built-ins first, then the custom types, and the display
 * order lives separately in seq.
 */
#include "lang/FileTypes.h"

#include <algorithm>
#include <memory>

#include "app/IniFiles.h"
#include "app/IniStore.h"
#include "app/UserValues.h"
#include "platform/FileSystem.h"
#include "platform/Platform.h"
#include "platform/Strings.h"
#include "platform/Utf.h"
#include "text/CMyEditDoc.h"
#include "text/CharTables.h"

namespace kastrell {

namespace {

// The root section: the built-in with id 0 uses it directly, every other type gets a subsection
// under it.
constexpr std::u16string_view kSettings = u"Settings";

// One built-in type. Its id names its stored section and differs from its table index; for
// example, index 1 has id 9.
struct BuiltinType {
  int id;
  std::u16string_view description;
  std::u16string_view extensions;
  std::u16string_view syntax;
  std::u16string_view completion;
  bool wrapAndToolbar;
  bool braces;  // "{", "}" and ";" for automatic indentation
  std::u16string_view function;
};

// Function-line patterns shared by several built-ins below.
constexpr std::u16string_view kJavaFunction = u"^[ \\t]*(public |protected |private |static).*\\([^;]*$";
constexpr std::u16string_view kScriptFunction = u"^[ \\t]*function[ \\t].*\\([^;]*$";

// Rows in table-index order. Only the id, through TypeSection, decides the section each one is
// stored in.
constexpr BuiltinType kBuiltins[kBuiltinTypeCount] = {
    {0, u"默认", u"", u"", u"", false, false, u""},
    {9, u"文本", u"txt", u"", u"", false, false, u""},
    {1, u"HTML", u"html;htm;asp;asa;aspx;asax;shtml;stm;hta", u"html.stx", u"", true, false, u""},
    {2, u"C/C++", u"cpp;c;cxx;h;hpp;rc", u"cpp.stx", u"cpp.acp", false, true, u"^[a-z_].*\\([^;]*$"},
    {3, u"Perl", u"pl;pm;cgi", u"perl.stx", u"perl.acp", false, true, u"^[ \\t]*sub[ \\t][^;]*$"},
    {4, u"PHP", u"php3;php", u"php.stx", u"", true, true, kScriptFunction},
    {5, u"Java", u"java", u"java.stx", u"java.acp", false, true, kJavaFunction},
    {10, u"JSP", u"jsp", u"jsp.stx", u"", true, true, kJavaFunction},
    {6, u"JavaScript", u"js", u"js.stx", u"java.acp", false, true, kScriptFunction},
    {7, u"VBScript", u"vbs;vb", u"vb.stx", u"", false, false,
     u"^[ \\t]*(public |private )?(sub|function|property|class)[ \\t].*"},
    {8, u"CSS", u"css", u"css.stx", u"", false, false, u""},
    {11, u"XML", u"xml;config;manifest;xaml;csproj;vbproj", u"xml.stx", u"", true, false, u""},
    {12, u"C#", u"cs", u"cs.stx", u"java.acp", false, true, kJavaFunction},
};

// Default colour of each slot. The slot number, written in decimal, is the key of that colour in a
// type's section.
constexpr std::uint32_t kSlotDefaults[kTypeColorCount] = {
    0xFF0000, 0x0000FF, 0x808000, 0x008080, 0x000080, 0x008000, 0x008000, 0x008000, 0x008000,
    0xFF00FF, 0xFF00FF, 0x800080, 0x800080, 0x800080, 0x800080, 0x800080, 0x800080,
};

// An empty list gives no items, but empty items inside are kept: "py;" gives "py" and "", and
// "a;;b" gives three items.
std::vector<std::u16string> SplitExtensions(std::u16string_view list) {
  std::vector<std::u16string> out;
  if (list.empty()) return out;
  for (;;) {
    std::size_t semi = list.find(u';');
    out.emplace_back(list.substr(0, semi));
    if (semi == list.npos) break;
    list.remove_prefix(semi + 1);
  }
  return out;
}

// The inverse of SplitExtensions, except that a list holding one empty item joins to "" and splits
// back to an empty list.
std::u16string JoinExtensions(const std::vector<std::u16string>& list) {
  std::u16string out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i) out += u';';
    out += list[i];
  }
  return out;
}

std::u16string Decimal(int n) { return Utf8ToUtf16(std::to_string(n)); }

// Keys are 1-based: marker 0 is stored as "Column Marker 1".
std::u16string ColumnMarkerKey(int i) { return u"Column Marker " + Decimal(i + 1); }

// Sizes must match first. Two empty strings are equal without calling MatchMarker.
bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && (a.empty() || MatchMarker(a, b.data(), b.size(), false));
}

// Defaults of a built-in before any stored value is read. Indices up to kTypeText get tab and
// indent 8, the rest get 4, and brace types get "{", "}" and ";" for indentation.
FileType BuiltinDefaults(int index) {
  const BuiltinType& b = kBuiltins[index];
  FileType t;
  t.description = std::u16string(b.description);
  t.extensions = SplitExtensions(b.extensions);
  t.completionFile = std::u16string(b.completion);
  t.function = std::u16string(b.function);
  t.tab = t.indent = index <= kTypeText ? 8 : 4;
  t.wordWrap = t.htmlToolbar = b.wrapAndToolbar;
  if (b.braces) {
    t.indentOpen = u'{';
    t.indentClose = u'}';
    t.endOfStatement = u';';
  }
  return t;
}

}  // namespace

// Groups 1 to 5 map to slots 0 to 4; group 6 maps to slot 11, group 7 to 12, and so on. Slots 5 to
// 10 hold the comment and quotation colours that ColorPageEntries lists. Group 0 gives -1.
int KeywordColorSlot(int group) { return group <= 5 ? group - 1 : group + 5; }

// An out-of-range slot gives 0 instead of reading past the array.
std::uint32_t DefaultSlotColor(int slot) {
  return slot >= 0 && slot < kTypeColorCount ? kSlotDefaults[slot] : 0;
}

int BuiltinTypeId(int index) { return index >= 0 && index < kBuiltinTypeCount ? kBuiltins[index].id : -1; }

// Index 0 (id 0) gives "Settings"; index 1 (id 9) gives "Settings\8"; the first custom type gives
// "Settings\Custom0". Custom sections are positional, so removing a custom type renumbers the ones
// after it.
std::u16string TypeSection(int index) {
  if (index < kBuiltinTypeCount) {
    int id = BuiltinTypeId(index);
    return id == 0 ? std::u16string(kSettings) : std::u16string(kSettings) + u"\\" + Decimal(id - 1);
  }
  return std::u16string(kSettings) + u"\\Custom" + Decimal(index - kBuiltinTypeCount);
}

// Resets to the built-ins only. Colours are reset for all kMaxFileTypes slots, so an unused custom
// slot starts from the defaults. Clearing wildcards makes RefreshWildcards rebuild every entry.
// Custom syntax paths are not cleared here; ReadFileTypes does that.
void FileTypeTable::SetBuiltinDefaults() {
  types.clear();
  for (int i = 0; i < kBuiltinTypeCount; ++i) {
    types.push_back(BuiltinDefaults(i));
    syntax[i].path = std::u16string(kBuiltins[i].syntax);
  }
  for (int i = 0; i < kMaxFileTypes; ++i)
    for (int s = 0; s < kTypeColorCount; ++s) syntax[i].colors[s] = kSlotDefaults[s];
  seq.clear();
  for (int i = 0; i < kBuiltinTypeCount; ++i) seq.push_back(std::uint8_t(i));
  disableSyntax = false;
  wildcards.clear();
}

// Custom types, each paired with its syntax file name, that ReadFileTypes adds when no settings
// buffer is given. Fields that a row does not set keep FileType's defaults.
std::vector<std::pair<FileType, std::u16string>> FirstStartCustomTypes() {
  struct Row {
    std::u16string_view description, syntax, extensions, wildcard, firstLine;
    int tab;
    bool tabIndent;
    std::u16string_view function, function2;
  };
  // Function lines as each language writes them; the list shows the line.
  static constexpr std::u16string_view kShellFunction =
      u"^[ \\t]*(function[ \\t]+[a-z_][a-z0-9_:.-]*|[a-z_][a-z0-9_:.-]*[ \\t]*\\([ \\t]*\\))";
  static constexpr Row kRows[] = {
      {u"Python", u"python.stx", u"py;pyw;pyi", u"", u"#!/usr/bin/env python3", 4, false,
       u"^[ \\t]*(async[ \\t]+)?def[ \\t]", u"^[ \\t]*class[ \\t]"},
      {u"sh", u"sh.stx", u"sh", u"", u"#!/bin/sh", 4, false, kShellFunction, u""},
      {u"bash", u"bash.stx", u"bash", u"", u"#!/bin/bash", 4, false, kShellFunction, u""},
      {u"Makefile", u"makefile.stx", u"mk;mak", u"Makefile*", u"", 8, true, u"", u""},
      {u"CMake", u"cmake.stx", u"cmake", u"CMakeLists.txt", u"", 4, false, u"", u""},
      {u"Rust", u"rust.stx", u"rs", u"", u"", 4, false, u"^[ \\t]*([a-z()]+[ \\t]+)*fn[ \\t]+[a-z_]", u""},
      {u"Go", u"go.stx", u"go", u"", u"", 8, true, u"^func[ \\t]", u""},
      {u"TypeScript", u"typescript.stx", u"ts;tsx;mts;cts", u"", u"", 4, false, kScriptFunction, u""},
      {u"JSON", u"json.stx", u"json", u"", u"", 4, false, u"", u""},
      {u"YAML", u"yaml.stx", u"yaml;yml", u"", u"", 2, false, u"", u""},
      {u"SQL", u"sql.stx", u"sql", u"", u"", 4, false, u"", u""},
      {u"Markdown", u"markdown.stx", u"md;markdown", u"", u"", 4, false, u"", u""},
      {u"Lua", u"lua.stx", u"lua", u"", u"", 4, false, u"^[ \\t]*(local[ \\t]+)?function[ \\t]", u""},
      {u"Ruby", u"ruby.stx", u"rb;rake;gemspec", u"", u"", 2, false, u"^[ \\t]*def[ \\t]", u""},
  };
  std::vector<std::pair<FileType, std::u16string>> out;
  for (const Row& r : kRows) {
    FileType t;
    t.description = std::u16string(r.description);
    t.extensions = SplitExtensions(r.extensions);
    t.wildcard = std::u16string(r.wildcard);
    t.firstLine = std::u16string(r.firstLine);
    t.tab = t.indent = r.tab;
    t.tabIndent = r.tabIndent;
    t.function = std::u16string(r.function);
    t.function2 = std::u16string(r.function2);
    out.emplace_back(std::move(t), std::u16string(r.syntax));
  }
  return out;
}

// A built-in gives its own function pattern and no second pattern. A custom type gives the
// patterns of the first-start row whose description equals its own, ignoring case, so a renamed
// custom type gets none. An index out of range gives none.
std::pair<std::u16string, std::u16string> DefaultFunctionPatterns(const FileTypeTable& table, int type) {
  if (type >= 0 && type < kBuiltinTypeCount) return {std::u16string(kBuiltins[type].function), {}};
  if (type < 0 || type >= table.Count()) return {};
  for (auto& [t, syntax] : FirstStartCustomTypes())
    if (EqualIgnoringCase(t.description, table.types[std::size_t(type)].description)) return {t.function, t.function2};
  return {};
}

// ---- Loading and saving ------------------------------------------------------

namespace {

int GetInt(const IniBuffer* ini, std::u16string_view section, std::u16string_view key, int def) {
  return IniStore::GetInt(ini, section, key, def);
}

std::u16string GetText(const IniBuffer* ini, std::u16string_view section, std::u16string_view key,
                       std::u16string_view def) {
  // value_or covers GetString returning no value, so a missing key yields def.
  return IniStore::GetString(ini, section, key, def).value_or(std::u16string(def));
}

bool GetFlag(const IniBuffer* ini, std::u16string_view section, std::u16string_view key, bool def) {
  return GetInt(ini, section, key, def ? 1 : 0) != 0;
}

// A character stored as an integer; values outside UTF-16 units become 0.
char16_t GetUnit(const IniBuffer* ini, std::u16string_view section, std::u16string_view key, char16_t def) {
  int v = GetInt(ini, section, key, def);
  // A value outside 0 to 0xFFFF becomes 0, not the default: 70000 and -1 both give 0.
  return v >= 0 && v <= 0xFFFF ? char16_t(v) : 0;
}

// Overwrites t field by field. The caller must first fill t with the defaults that missing keys
// fall back to.
void ReadType(FileType& t, const IniBuffer* ini, const IniBuffer* reg, std::u16string_view section,
              bool builtin) {
  // Kept as a copy because t is overwritten while its earlier values are still needed as defaults.
  const FileType def = t;  // the defaults the caller put in
  t.extensions = SplitExtensions(GetText(ini, section, u"Extension", JoinExtensions(def.extensions)));
  // A built-in's description is never read, so its name always comes from kBuiltins.
  if (!builtin) t.description = GetText(ini, section, u"Description", def.description);
  // ACP, when present, wins over File. WriteFileTypes writes File and deletes ACP, so after a save
  // only File is read.
  std::optional<std::u16string> acp = IniStore::GetString(ini, section, u"ACP");
  t.completionFile = acp ? *acp : GetText(ini, section, u"File", def.completionFile);
  t.wildcard = GetText(ini, section, u"Wildcard", def.wildcard);
  t.firstLine = GetText(ini, section, u"First Line", def.firstLine);
  t.function = GetText(ini, section, u"Function", def.function);
  t.function2 = GetText(ini, section, u"Function2", def.function2);
  t.pattern = GetInt(ini, section, u"Pattern", def.pattern);
  t.pattern2 = GetInt(ini, section, u"Pattern2", def.pattern2);
  // Both are divisors in the layout and the indent rules: 1 to 64.
  t.tab = std::clamp(GetInt(ini, section, u"Tab", def.tab), 1, 64);
  t.indent = std::clamp(GetInt(ini, section, u"Indent", def.indent), 1, 64);
  // The margin is at least 10; a stored 3 gives 10.
  t.margin = std::max(10, GetInt(ini, section, u"Margin", def.margin));
  t.wordWrap = GetFlag(ini, section, u"Word Wrap", def.wordWrap);
  t.autoIndent = GetFlag(ini, section, u"Auto Indent", def.autoIndent);
  t.tabIndent = GetFlag(ini, section, u"Tab Indent", def.tabIndent);
  t.common = GetFlag(ini, section, u"Common", def.common);
  t.indentOpen = GetUnit(ini, section, u"Indent Open", def.indentOpen);
  t.indentClose = GetUnit(ini, section, u"Indent Close", def.indentClose);
  t.endOfStatement = GetUnit(ini, section, u"End of Statement", def.endOfStatement);
  t.disableAutoCompletion = GetFlag(ini, section, u"Disable Auto-completion", def.disableAutoCompletion);
  t.trimTrailingSpaces = GetFlag(ini, section, u"Trim Trailing Spaces", def.trimTrailingSpaces);
  // These two flags come from the per-user values (reg), not from the ini.
  t.explorer = GetFlag(reg, section, u"Explorer", def.explorer);
  t.htmlToolbar = GetFlag(reg, section, u"HTML Toolbar", def.htmlToolbar);
  t.insertSpace = GetFlag(ini, section, u"Insert Space", def.insertSpace);
  t.hardBreak = GetFlag(ini, section, u"Hard break", def.hardBreak);
  t.wrapAtColumn = GetFlag(ini, section, u"Wrap at Column", def.wrapAtColumn);
  t.showMarker = GetFlag(ini, section, u"Show Marker", def.showMarker);
  // Negative marker columns become 0.
  for (int i = 0; i < kColumnMarkerCount; ++i)
    t.columnMarkers[i] = std::max(0, GetInt(ini, section, ColumnMarkerKey(i), def.columnMarkers[i]));
}

// Fills the syntax path and colours of one slot. STX, when present, wins over "Syntax file". A
// built-in with an empty path falls back to its own syntax file; a custom type may keep an empty
// one.
void ReadSyntaxAndColors(FileTypeTable& table, int index, const IniBuffer* ini, std::u16string_view defSyntax) {
  std::u16string section = TypeSection(index);
  SyntaxDef& s = table.syntax[index];
  std::optional<std::u16string> stx = IniStore::GetString(ini, section, u"STX");
  std::u16string path = stx ? *stx : GetText(ini, section, u"Syntax file", defSyntax);
  if (index < kBuiltinTypeCount && path.empty()) path = std::u16string(kBuiltins[index].syntax);
  s.path = std::move(path);
  for (int slot = 0; slot < kTypeColorCount; ++slot) {
    int v = GetInt(ini, section, Decimal(slot), int(kSlotDefaults[slot]));
    // -1 means "follow the text colour" and is resolved against table.defaultTextColor. Other
    // values are masked to 24 bits, so 0x1FF0000 gives 0xFF0000.
    s.colors[slot] = v == -1 ? table.defaultTextColor : std::uint32_t(v) & 0xFFFFFF;
  }
}

// The stored order when it is a permutation of 0..count-1, else natural order.
std::vector<std::uint8_t> ValidSeq(const std::vector<std::uint8_t>& seq, int count) {
  // With count 3, {2,0,1} is kept, while {2,2,0} and any sequence of length other than 3 give
  // {0,1,2}.
  std::vector<std::uint8_t> natural;
  for (int i = 0; i < count; ++i) natural.push_back(std::uint8_t(i));
  if (int(seq.size()) != count) return natural;
  std::vector<bool> seen(count, false);
  for (std::uint8_t b : seq) {
    if (b >= count || seen[b]) return natural;
    seen[b] = true;
  }
  return seq;
}

}  // namespace

// Rebuilds the whole table. A null ini means first start: the first-start custom types are added
// and their syntax files become the defaults. A non-null ini that has no Custom key gets no custom
// types at all.
void ReadFileTypes(FileTypeTable& table, const IniBuffer* ini, const IniBuffer* userValues) {
  // Kept across the reset because ReadSyntaxAndColors resolves a stored -1 against it.
  const std::uint32_t textColor = table.defaultTextColor;
  table.SetBuiltinDefaults();
  table.defaultTextColor = textColor;
  std::vector<std::pair<FileType, std::u16string>> firstStart;
  int custom = 0;
  if (ini) {
    // A missing key reads as -1 and is clamped to 0; a count above kMaxCustomTypes is cut to it.
    custom = std::clamp(GetInt(ini, kSettings, u"Custom", -1), 0, kMaxCustomTypes);
  } else {
    firstStart = FirstStartCustomTypes();
    custom = int(firstStart.size());
  }
  const int count = kBuiltinTypeCount + custom;
  std::vector<std::uint8_t> seq(count);
  // When the binary value cannot be read, the empty seq makes ValidSeq fall back to table order.
  if (!IniStore::GetBinary(ini, kSettings, u"Seq", seq.data(), seq.size())) seq.clear();
  table.seq = ValidSeq(seq, count);

  // Built-ins read over the defaults SetBuiltinDefaults has just put in table.types.
  for (int i = 0; i < kBuiltinTypeCount; ++i) ReadType(table.types[i], ini, userValues, TypeSection(i), true);
  for (int k = 0; k < custom; ++k) {
    FileType t;
    // First start: the row's values become the defaults. Otherwise a custom type starts from a
    // blank FileType.
    if (!firstStart.empty()) t = std::move(firstStart[k].first);
    table.types.push_back(std::move(t));
    ReadType(table.types.back(), ini, userValues, TypeSection(kBuiltinTypeCount + k), false);
  }
  for (int i = 0; i < count; ++i) {
    // The default syntax path is the built-in's own, the first-start row's, or none for a stored
    // custom type.
    std::u16string_view defSyntax = i < kBuiltinTypeCount   ? kBuiltins[i].syntax
                                    : firstStart.empty()    ? std::u16string_view()
                                                            : std::u16string_view(firstStart[i - kBuiltinTypeCount].second);
    ReadSyntaxAndColors(table, i, ini, defSyntax);
  }
  // Clears slots beyond the new count, so a path left from a larger custom count does not linger.
  for (int i = count; i < kMaxFileTypes; ++i) table.syntax[i].path.clear();
  table.disableSyntax = GetInt(ini, kSettings, u"Disable Syntax", 0) != 0;
}

// Writes every type to its positional section, including Description for built-ins, which ReadType
// never reads back. Explorer and "HTML Toolbar" go to reg, everything else to ini.
void WriteFileTypes(const FileTypeTable& table, IniBuffer* ini, IniBuffer* reg) {
  const int count = table.Count();
  IniStore::SetInt(ini, kSettings, u"Custom", count - kBuiltinTypeCount);
  for (int i = 0; i < count; ++i) {
    const FileType& t = table.types[i];
    const SyntaxDef& s = table.syntax[i];
    const std::u16string section = TypeSection(i);
    auto setInt = [&](std::u16string_view key, int v) { IniStore::SetInt(ini, section, key, v); };
    auto setText = [&](std::u16string_view key, std::u16string_view v) { IniStore::SetString(ini, section, key, v); };
    setText(u"Extension", JoinExtensions(t.extensions));
    setText(u"Description", t.description);
    setText(u"File", t.completionFile);
    // Removed so the ACP key no longer overrides the File key just written.
    IniStore::DeleteEntry(ini, section, u"ACP");
    setText(u"Wildcard", t.wildcard);
    setText(u"First Line", t.firstLine);
    setText(u"Function", t.function);
    setText(u"Function2", t.function2);
    setInt(u"Pattern", t.pattern);
    setInt(u"Pattern2", t.pattern2);
    setInt(u"Tab", t.tab);
    setInt(u"Indent", t.indent);
    setInt(u"Margin", t.margin);
    setInt(u"Word Wrap", t.wordWrap);
    setInt(u"Auto Indent", t.autoIndent);
    setInt(u"Tab Indent", t.tabIndent);
    setInt(u"Common", t.common);
    setInt(u"Indent Open", t.indentOpen);
    setInt(u"Indent Close", t.indentClose);
    setInt(u"End of Statement", t.endOfStatement);
    setText(u"Syntax file", s.path);
    // Removed for the same reason: STX would win over "Syntax file" when read.
    IniStore::DeleteEntry(ini, section, u"STX");
    setInt(u"Insert Space", t.insertSpace);
    setInt(u"Hard break", t.hardBreak);
    setInt(u"Wrap at Column", t.wrapAtColumn);
    setInt(u"Show Marker", t.showMarker);
    for (int m = 0; m < kColumnMarkerCount; ++m) setInt(ColumnMarkerKey(m), t.columnMarkers[m]);
    for (int slot = 0; slot < kTypeColorCount; ++slot)
      setInt(Decimal(slot), s.colors[slot] == table.defaultTextColor ? -1 : int(s.colors[slot] & 0xFFFFFF));
    setInt(u"Disable Auto-completion", t.disableAutoCompletion);
    setInt(u"Trim Trailing Spaces", t.trimTrailingSpaces);
    IniStore::SetInt(reg, section, u"Explorer", t.explorer);
    IniStore::SetInt(reg, section, u"HTML Toolbar", t.htmlToolbar);
  }
  // Deletes the sections of custom types past the new count until one deletion returns false. With
  // 3 custom types left out of 5, Custom3 and Custom4 go and the loop stops at Custom5.
  for (int i = count; IniStore::DeleteSection(ini, TypeSection(i)); ++i) {
  }
  // The per-user values of removed custom types go too (only ours are there).
  for (int i = count; i < kMaxFileTypes; ++i) IniStore::DeleteSection(reg, TypeSection(i));
  // Validated first so a broken order is never written.
  std::vector<std::uint8_t> seq = ValidSeq(table.seq, count);
  IniStore::SetBinary(ini, kSettings, u"Seq", seq.data(), seq.size());
}

// ---- Matching ------------------------------------------------------------------

std::u16string WildcardToRegex(std::u16string_view wildcard) {
  // Both forms match any non-empty name, including one without a dot.
  if (wildcard == u"*" || wildcard == u"*.*") return u".+";
  // "*" becomes ".*" and "?" becomes "."; ASCII letters and digits pass through, and every other
  // unit is escaped. "CMakeLists.txt" becomes "CMakeLists\.txt", and "Makefile*" becomes
  // "Makefile.*".
  std::u16string out;
  for (char16_t c : wildcard) {
    if (c == u'*') out += u".*";
    else if (c == u'?') out += u'.';
    else if ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) out += c;
    else {
      out += u'\\';
      out += c;
    }
  }
  return out;
}

namespace {

// The file name part of a local or remote path.
std::string_view FileNamePart(std::string_view path) {
  // Only "/" and ":" separate, so "host:dir/a.c" and "host:a.c" both give "a.c"; a backslash stays
  // part of the name.
  std::size_t slash = path.rfind('/');
  if (slash != path.npos) return path.substr(slash + 1);
  std::size_t colon = path.rfind(':');
  return colon == path.npos ? path : path.substr(colon + 1);
}

// Keeps one cached entry per type, reset only when its wildcard text changed. Compiling is left to
// WildcardMatches. A wildcard without "*" or "?" is marked as an exact name and is never compiled.
void RefreshWildcards(const FileTypeTable& table) {
  table.wildcards.resize(table.types.size());
  for (std::size_t i = 0; i < table.types.size(); ++i) {
    FileTypeTable::CompiledWildcard& w = table.wildcards[i];
    const std::u16string& source = table.types[i].wildcard;
    if (w.compiled && w.source == source) continue;
    w.source = source;
    w.exactName = source.find_first_of(u"*?") == source.npos;
    w.compiled = true;
    w.programMade = false;
    w.program = RegexProgram();
  }
}

// Exact names and empty wildcards never match here; MatchFileType compares those itself. The
// program is built on first use, and the start and length checks require the whole name to match.
bool WildcardMatches(FileTypeTable::CompiledWildcard& w, std::u16string_view name) {
  if (w.source.empty() || w.exactName) return false;
  if (!w.programMade) {
    w.programMade = true;
    // A wildcard that does not compile matches nothing.
    if (!RegexCompile(w.program, u"^" + WildcardToRegex(w.source) + u"$")) w.program = RegexProgram();
  }
  if (!w.program.compiled()) return false;
  RegexResult r = RegexSearch(w.program, name, 0, false, true);
  return r.found() && r.start == 0 && r.length == name.size();
}

}  // namespace

// No dot, a leading dot (".bashrc") or a trailing dot ("a.") give no extension; "x.tar.gz" gives
// "gz".
std::u16string FileNameExtension(std::string_view path) {
  std::string_view name = FileNamePart(path);
  std::size_t dot = name.rfind('.');
  if (dot == name.npos || dot == 0 || dot + 1 == name.size()) return {};
  return Utf8ToUtf16(name.substr(dot + 1));
}

// Rules in order: an exact-name wildcard (first type wins); then extensions, where the last
// matching type wins; then pattern wildcards, only while nothing has matched; then
// description-file extensions; then the first line (first type wins).
TypeMatch MatchFileType(const FileTypeTable& table, std::string_view path, std::u16string_view firstLine,
                        bool useFirstLine) {
  RefreshWildcards(table);
  TypeMatch m;
  const std::u16string name = Utf8ToUtf16(FileNamePart(path));
  const std::u16string ext = FileNameExtension(path);
  const int count = table.Count();
  // A file named exactly by a type's wildcard belongs to that type whatever its extension.
  if (!name.empty()) {
    for (int i = 0; i < count; ++i) {
      const FileTypeTable::CompiledWildcard& w = table.wildcards[i];
      if (w.exactName && !w.source.empty() && EqualIgnoringCase(w.source, name)) {
        m.type = i;
        return m;
      }
    }
  }
  // Extension and wildcard are tested in the same pass, so a later type's extension overrides an
  // earlier wildcard match. If type 2's wildcard matches and type 5 has the extension, the result
  // is 5.
  for (int i = 0; i < count; ++i) {
    if (!ext.empty()) {
      for (const std::u16string& e : table.types[i].extensions)
        if (EqualIgnoringCase(e, ext)) m.type = i;
    }
    FileTypeTable::CompiledWildcard& w = table.wildcards[i];
    if (m.type == 0 && !w.exactName && !name.empty() && WildcardMatches(w, name)) m.type = i;
  }
  // Type 0 is the default type, so 0 here means nothing matched.
  if (m.type != 0) return m;
  // Such a file keeps type 0 and is marked as a description file, and the first line is not
  // consulted.
  if (EqualIgnoringCase(ext, u"ctl") || EqualIgnoringCase(ext, u"acp") || EqualIgnoringCase(ext, u"stx")) {
    m.descriptionFile = true;
    return m;
  }
  if (!useFirstLine) return m;
  for (int i = 0; i < count; ++i) {
    const std::u16string& f = table.types[i].firstLine;
    // Only a prefix is compared, case-sensitively; a first line shorter than f cannot match.
    if (!f.empty() && firstLine.substr(0, f.size()) == f) {
      m.type = i;
      break;
    }
  }
  return m;
}

// ---- Colour page -----------------------------------------------------------------

std::vector<ColorPageEntry> ColorPageEntries(const SyntaxDef& s) {
  // Named groups come first, then groups past groupCount that still have a prefix or suffix. Slots
  // 5 to 10 carry HTML meanings in HTML mode and comment and quotation meanings otherwise.
  // Otherwise an entry appears only for the forms the syntax defines.
  std::vector<ColorPageEntry> out;
  auto keyword = [](int g) { return u"Keyword " + Decimal(g); };
  for (int g = 1; g <= s.groupCount; ++g)
    out.push_back({s.groupNames[g - 1].empty() ? keyword(g) : s.groupNames[g - 1], KeywordColorSlot(g)});
  for (int g = s.groupCount + 1; g <= kMaxKeywordGroups; ++g)
    if (s.prefix[g - 1] || s.suffix[g - 1]) out.push_back({keyword(g), KeywordColorSlot(g)});
  if (s.specialMode == kSpecialHtml) {
    out.push_back({u"Undefined tags", 3});
    out.push_back({u"Undefined attributes", 11});
    out.push_back({u"Embedded script", 4});
    out.push_back({u"HTML comment", 7});
    out.push_back({u"Attribute values", 9});
    out.push_back({u"Attribute values 2", 10});
  } else {
    if (!s.lineComment[0].empty()) out.push_back({u"Line comment", 5});
    if (!s.lineComment[1].empty()) out.push_back({u"Line comment 2", 6});
    if (!s.commentOn[0].empty()) out.push_back({u"Block comment", 7});
    if (!s.commentOn[1].empty()) out.push_back({u"Block comment 2", 8});
    if (s.quote[0]) out.push_back({u"Quotation", 9});
    if (s.quote[1]) out.push_back({u"Quotation 2", 10});
  }
  if (s.numberPattern == kNumberPatternCpp) out.push_back({u"Number", 16});
  return out;
}

// ---- The application's table and documents -----------------------------------------

namespace {

// Replaced as a whole by SetFileTypeHooks; each hook is tested before it is called.
FileTypeHooks& Hooks() {
  static FileTypeHooks hooks;
  return hooks;
}

// The roles some types play whatever their files say, applied after every parse.
void FixSyntaxRoles(FileTypeTable& table, int index) {
  SyntaxDef& s = table.syntax[index];
  // Built-in indices force their mode whatever the syntax file says. The HTML type also loses
  // htmlEmbedded, so the check below leaves it in HTML mode.
  if (index == kTypeHtml) {
    s.htmlEmbedded = false;
    s.specialMode = kSpecialHtml;
  } else if (index == kTypeCpp) {
    s.specialMode = kSpecialCpp;
  } else if (index == kTypePerl) {
    s.specialMode = kSpecialPerl;
  }
  // An embedded-HTML syntax cannot itself run in HTML mode.
  if (s.htmlEmbedded && s.specialMode == kSpecialHtml) s.specialMode = kSpecialNone;
}

void TakeSyntax(FileTypeTable& table, CMyEditDoc& doc, int index) {
  if (index >= table.Count()) return;
  // The index is recorded only when acquiring succeeds, so ReleaseData releases exactly what was
  // taken.
  if (AcquireSyntax(table.syntax[index])) {
    FixSyntaxRoles(table, index);
    doc.acquiredSyntax.push_back(index);
  }
}

void TakeCompletion(FileTypeTable& table, CMyEditDoc& doc, int index) {
  if (index >= table.Count()) return;
  // Recorded whatever AcquireCompletion does, so every call is matched by a ReleaseCompletion.
  AcquireCompletion(table.types[index].completion, table.types[index].completionFile);
  doc.acquiredCompletion.push_back(index);
}

void ReleaseData(FileTypeTable& table, CMyEditDoc& doc) {
  // Syntax indices are checked against the fixed array size, completion indices against the
  // current table, which may have shrunk since they were recorded.
  for (int i : doc.acquiredSyntax)
    if (i < kMaxFileTypes) ReleaseSyntax(table.syntax[i]);
  for (int i : doc.acquiredCompletion)
    if (i < table.Count()) ReleaseCompletion(table.types[i].completion);
  // Clearing makes a second call a no-op.
  doc.acquiredSyntax.clear();
  doc.acquiredCompletion.clear();
}

// The first line of a document, as matching reads it: a view, since matching
// compares only its start and a first line can be millions of units long.
std::u16string_view FirstLine(const CMyEditDoc& doc) {
  const TextBuffer& b = doc.Buffer();
  return b.LineCount() > 0 ? b.LineView(0) : std::u16string_view();
}

// Takes the type's own data, plus the script types an HTML type or HTML-mode syntax needs. An
// htmlEmbedded syntax also takes HTML itself.
void AcquireData(FileTypeTable& table, CMyEditDoc& doc, int type) {
  static constexpr int kScripts[] = {kTypeJavaScript, kTypeVbScript, kTypeCss};
  auto takeBoth = [&](int i) {
    TakeSyntax(table, doc, i);
    TakeCompletion(table, doc, i);
  };
  takeBoth(type);
  const SyntaxDef& own = table.syntax[type];
  // Valid because the list is empty on entry (ApplyFileType releases first), and the own type is
  // the first one taken.
  bool ownLoaded = !doc.acquiredSyntax.empty();
  if (type == kTypeHtml || (ownLoaded && own.specialMode == kSpecialHtml)) {
    for (int i : kScripts) takeBoth(i);
  } else if (ownLoaded && own.htmlEmbedded) {
    takeBoth(kTypeHtml);
    for (int i : kScripts) takeBoth(i);
  }
  doc.htmlScanner = ownLoaded && own.UsesHtmlScanner();
}

}  // namespace

FileTypeTable& AppFileTypes() {
  // Built on first use with no buffers, that is, built-ins plus first-start types, until
  // LoadFileTypes reads the file.
  static FileTypeTable table = [] {
    FileTypeTable t;
    ReadFileTypes(t, nullptr, nullptr);
    return t;
  }();
  return table;
}

void SetFileTypeHooks(FileTypeHooks hooks) { Hooks() = std::move(hooks); }

bool CopyFileTypeValues(CMyEditDoc& doc, const FileType& t) {
  // Starts from the document's current values, so fields the type does not supply are kept. The
  // return value tells whether any value differs.
  DocumentTypeValues v = doc.typeValues;
  v.tabWidth = t.tab;
  v.indentWidth = t.indent;
  v.margin = t.margin;
  v.wordWrap = t.wordWrap;
  v.autoIndent = t.autoIndent;
  v.tabIndent = t.tabIndent;
  v.insertSpace = t.insertSpace;
  v.hardBreak = t.hardBreak;
  v.wrapAtColumn = t.wrapAtColumn;
  v.showMarker = t.showMarker;
  v.trimTrailingSpaces = t.trimTrailingSpaces;
  v.htmlToolbar = t.htmlToolbar;
  // The stored flag disables; the document's value enables, hence the negation.
  v.autoCompletion = !t.disableAutoCompletion;
  v.indentOpen = t.indentOpen;
  v.indentClose = t.indentClose;
  v.endOfStatement = t.endOfStatement;
  v.columnMarkers = t.columnMarkers;
  v.function = t.function;
  v.function2 = t.function2;
  v.pattern = t.pattern;
  v.pattern2 = t.pattern2;
  const bool changed = !(v == doc.typeValues);
  doc.typeValues = std::move(v);
  return changed;
}

void NotifyFileTypeValuesChanged(CMyEditDoc& doc) {
  if (Hooks().valuesChanged) Hooks().valuesChanged(doc);
}

void ApplyFileType(CMyEditDoc& doc, int type) {
  FileTypeTable& table = AppFileTypes();
  // Released before the index changes, while doc.fileType and the recorded indices still match.
  ReleaseData(table, doc);
  // An out-of-range type falls back to the default type 0.
  if (type < 0 || type >= table.Count()) type = 0;
  const FileType& t = table.types[type];
  doc.fileType = type;
  CopyFileTypeValues(doc, t);
  AcquireData(table, doc, type);
  if (Hooks().applied) Hooks().applied(doc);
}

void MatchAndApplyFileType(CMyEditDoc& doc) {
  TypeMatch m = MatchFileType(AppFileTypes(), doc.PathName(), FirstLine(doc));
  doc.descriptionFile = m.descriptionFile;
  ApplyFileType(doc, m.type);
}

void ReleaseFileType(CMyEditDoc& doc) { ReleaseData(AppFileTypes(), doc); }

// Null when the type is out of range or its syntax holds no references, for instance when
// acquiring failed.
const SyntaxDef* DocumentSyntax(const CMyEditDoc& doc) {
  const FileTypeTable& table = AppFileTypes();
  if (doc.fileType < 0 || doc.fileType >= table.Count()) return nullptr;
  const SyntaxDef& s = table.syntax[doc.fileType];
  return s.refCount > 0 ? &s : nullptr;
}

namespace {

// Re-applies the types to every document after the table was replaced. Every
// document lets go of its data first, so that no table is freed or parsed
// while another document still counts on the old one.
void ReapplyAll(const std::vector<CMyEditDoc*>& docs, bool rematch) {
  FileTypeTable& table = AppFileTypes();
  for (CMyEditDoc* d : docs) ReleaseData(table, *d);
  for (CMyEditDoc* d : docs) {
    // A type index past the new table means the type was removed.
    bool gone = d->fileType < 0 || d->fileType >= table.Count();
    if (gone) d->fileTypeChosen = false;
    // Only documents not chosen by the user and with a path are matched again. A chosen document
    // keeps its index, and a document without a path whose type is gone gets type 0.
    if ((rematch || gone) && !d->fileTypeChosen && !d->PathName().empty()) {
      MatchAndApplyFileType(*d);
    } else {
      ApplyFileType(*d, gone ? 0 : d->fileType);
    }
  }
}

}  // namespace

void LoadFileTypes(const std::vector<CMyEditDoc*>& documents) {
  FileTypeTable& table = AppFileTypes();
  // Released before reading, because ReadFileTypes rebuilds the table the recorded indices point
  // into.
  for (CMyEditDoc* d : documents) ReleaseData(table, *d);
  std::string path = IniPath(kSettingIni);
  FileInfo info;
  // A Stat that returns nonzero, or a Missing kind, counts as no file.
  bool exists = !path.empty() && !CurrentPlatform().files->Stat(path, info) && info.kind != FileKind::Missing;
  std::unique_ptr<IniBuffer> ini = exists ? IniStore::Open(path) : nullptr;
  std::unique_ptr<IniBuffer> reg = AppUserValues().Open();
  // A file that exists but cannot be read leaves the defaults, without the
  // first-start types (they are only for a missing file).
  IniBuffer empty;
  // Missing file: a null buffer gives the first-start types. Unreadable file: the empty buffer
  // gives built-ins only. Otherwise the file is read.
  ReadFileTypes(table, exists ? (ini ? ini.get() : &empty) : nullptr, reg.get());
  IniStore::Close(std::move(ini));
  IniStore::Close(std::move(reg));
  // No rematch: documents keep their type index unless it is now out of range.
  ReapplyAll(documents, false);
}

bool WriteFileTypesFile(const FileTypeTable& table) {
  std::string path = IniPath(kSettingIni);
  if (path.empty()) return false;
  // Without the settings file nothing is written.
  std::unique_ptr<IniBuffer> ini = IniStore::Open(path);
  if (!ini) return false;
  std::unique_ptr<IniBuffer> reg = AppUserValues().Open();
  IniBuffer scratch;
  // When the per-user values cannot be opened, the scratch buffer takes their writes and they are
  // dropped.
  WriteFileTypes(table, ini.get(), reg ? reg.get() : &scratch);
  bool ok = IniStore::Close(std::move(ini), path);
  // Save runs even when closing the ini failed; both results feed ok.
  if (reg) ok = AppUserValues().Save(std::move(reg)) && ok;
  return ok;
}

bool SaveFileTypes(const std::vector<CMyEditDoc*>& documents) {
  const bool ok = WriteFileTypesFile(AppFileTypes());
  // Documents are given their types again even when writing failed.
  ReapplyAll(documents, true);
  return ok;
}

// ---- Commands --------------------------------------------------------------------

void ChangeFileTypeCommand(CMyEditDoc& doc, FileTypeChooser& chooser) {
  const FileTypeTable& table = AppFileTypes();
  // Entry 0 is automatic matching; the others follow the display order, so positions are shifted
  // by one. With seq {0,2,1} and the document on type 2, selected is 2; choosing 3 applies seq[2],
  // type 1.
  std::vector<std::u16string> entries{LoadStringU16(kStringAutomaticType)};
  int selected = 0;
  for (std::size_t i = 0; i < table.seq.size(); ++i) {
    int type = table.seq[i];
    entries.push_back(table.types[type].description);
    if (type == doc.fileType) selected = int(i) + 1;
  }
  std::optional<int> choice = chooser.ChooseFileType(entries, selected);
  // A cancelled or out-of-range choice changes nothing.
  if (!choice || *choice < 0 || *choice >= int(entries.size())) return;
  // Automatic matching clears the chosen flag, so later reloads may match the document again.
  if (*choice == 0) {
    doc.fileTypeChosen = false;
    MatchAndApplyFileType(doc);
  } else {
    // Marked as chosen so that ReapplyAll keeps this type on a later save.
    doc.fileTypeChosen = true;
    ApplyFileType(doc, table.seq[*choice - 1]);
  }
}

void ToggleSyntaxHighlightingCommand() {
  FileTypeTable& table = AppFileTypes();
  // Toggled in memory and redrawn first, then only this key is written to the ini.
  table.disableSyntax = !table.disableSyntax;
  if (Hooks().redrawAll) Hooks().redrawAll();
  SetIniInt(kSettingIni, kSettings, u"Disable Syntax", table.disableSyntax ? 1 : 0);
}

bool SyntaxHighlightingChecked() { return !AppFileTypes().disableSyntax; }

}  // namespace kastrell
