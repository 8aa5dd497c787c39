/*
 * Exercises the file-type table end to end: the first-start table ReadFileTypes builds with no
 * ini, MatchFileType's choice from a path and a first line, custom types and clamped values read
 * from hand-built IniBuffers, saving and reloading setting_u.ini and registry_u.ini, and the
 * syntax and completion references that documents hold once a type is applied to them.
 * FileTypesTest works on local tables. FileTypeStorageTest points the app directories and the
 * user-values file at a temporary directory and goes through the global AppFileTypes(); its
 * destructor puts that table back to the first-start table so the next test starts from it.
 * TypedDoc and ReleaseFileType keep the reference counts balanced as documents are destroyed.
 */
#include "lang/FileTypes.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/Directories.h"
#include "app/IniFiles.h"
#include "app/IniStore.h"
#include "app/UserValues.h"
#include "lang/DocumentFileTypes.h"
#include "platform/Utf.h"
#include "support/PlatformTest.h"
#include "support/TempDir.h"
#include "text/DocumentEnvironment.h"
#include "text/CMyEditDoc.h"

namespace kastrell {
namespace {

// Returns the index of the first type whose description matches, or -100 when none does, so that
// types without a kType constant can be found by name.
int TypeNamed(const FileTypeTable& t, std::u16string_view description) {
  for (int i = 0; i < t.Count(); ++i)
    if (t.types[i].description == description) return i;
  return -100;
}

class FileTypesTest : public test::PlatformTest {};

// With neither ini given, ReadFileTypes builds the first-start table of 27 types. Indices 0 to 12
// are the built-ins, which have numbered sections; from 13 on they are custom types, so
// TypeSection(13) is Settings\Custom0.
TEST_F(FileTypesTest, FirstStartTable) {
  FileTypeTable t;
  ReadFileTypes(t, nullptr, nullptr);
  ASSERT_EQ(t.Count(), 27);
  EXPECT_EQ(t.types[0].description, u"默认");
  EXPECT_EQ(t.types[kTypeCSharp].description, u"C#");
  EXPECT_EQ(t.types[kTypeHtml].extensions.size(), 9u);
  EXPECT_TRUE(t.types[kTypeHtml].wordWrap);
  EXPECT_TRUE(t.types[kTypeXml].htmlToolbar);
  EXPECT_EQ(t.types[kTypeCpp].indentOpen, u'{');
  EXPECT_EQ(t.types[kTypeJavaScript].completionFile, u"java.acp");
  EXPECT_EQ(t.types[kTypeText].tab, 8);
  EXPECT_EQ(t.types[kTypeCss].tab, 4);
  EXPECT_EQ(t.syntax[kTypeVbScript].path, u"vb.stx");
  EXPECT_EQ(t.syntax[TypeNamed(t, u"Python")].path, u"python.stx");
  EXPECT_EQ(t.types[TypeNamed(t, u"CMake")].wildcard, u"CMakeLists.txt");
  EXPECT_EQ(t.syntax[kTypeCpp].colors[0], 0xFF0000u);
  // Slot 16 is the slot to which ColorPageEntries gives its "Number" entry, as the ColorPage test
  // shows.
  EXPECT_EQ(t.syntax[20].colors[16], 0x800080u);
  // seq is the display order and holds one entry per type.
  EXPECT_EQ(t.seq.size(), 27u);
  // TypeSection maps a type index to its ini section: 0 is "Settings" itself, the other built-ins
  // append their index, and custom types count from 13. So index 15 is Settings\Custom2, which the
  // hand-written file test relies on.
  EXPECT_EQ(TypeSection(0), u"Settings");
  EXPECT_EQ(TypeSection(kTypeText), u"Settings\\8");
  EXPECT_EQ(TypeSection(kTypeJsp), u"Settings\\9");
  EXPECT_EQ(TypeSection(13), u"Settings\\Custom0");
}

// One matching case: the path and first line given to MatchFileType, the description of the type
// it must pick, and whether the path must be reported as a description file.
struct MatchRow {
  const char* name;
  const char* path;
  std::u16string firstLine;
  std::u16string type;  // description of the expected type
  bool descriptionFile = false;
};

TEST_F(FileTypesTest, MatchingTheFirstStartTable) {
  FileTypeTable t;
  ReadFileTypes(t, nullptr, nullptr);
  // The extension is compared without case, is taken only from the last path part, and counts only
  // when its dot is neither first nor last. Exact names such as CMakeLists.txt beat their
  // extension, and wildcards must fit the whole name. A first line is compared with case, only
  // from the start of the line, and only when nothing else claimed the file. .stx, .acp and .ctl
  // files are description files with type 0. Remote and user@host: names match by their file part.
  const MatchRow rows[] = {
      {"extension ignores case", "/www/index.HTM", u"", u"HTML"},
      {"C source", "/src/a.c", u"", u"C/C++"},
      {"extension beats the first line", "/src/a.h", u"#!/bin/sh", u"C/C++"},
      {"no extension from a directory part", "/a/b.c/Makefile", u"", u"Makefile"},
      {"wildcard with a suffix", "/p/Makefile.am", u"", u"Makefile"},
      {"wildcard is anchored", "/p/GNUmakefile", u"", u"默认"},
      {"exact name beats its extension", "/p/CMakeLists.txt", u"", u"CMake"},
      {"exact name ignores case", "/p/cmakelists.TXT", u"", u"CMake"},
      {"plain text", "/p/notes.txt", u"", u"文本"},
      {"sh first line", "/usr/bin/script", u"#!/bin/sh", u"sh"},
      {"bash first line with options", "/usr/bin/script", u"#!/bin/bash -e", u"bash"},
      {"python first line", "run", u"#!/usr/bin/env python3", u"Python"},
      {"first line must start the line", "run", u" #!/bin/sh", u"默认"},
      {"first line compares case", "run", u"#!/BIN/SH", u"默认"},
      {"description file", "/p/x.stx", u"", u"默认", true},
      {"description file skips the first line", "/p/x.ACP", u"#!/bin/sh", u"默认", true},
      {"cliptext is a description file", "lib.ctl", u"", u"默认", true},
      {"leading dot is no extension", "/home/u/.bashrc", u"", u"默认"},
      {"trailing dot is no extension", "/p/file.", u"", u"默认"},
      {"remote name", "ftp(1):/www/index.php", u"", u"PHP"},
      {"remote name without directory", "ftp(1):x.pl", u"", u"Perl"},
      {"login form", "me@host:/srv/app.py", u"", u"Python"},
      {"Rust", "main.rs", u"", u"Rust"},
      {"TypeScript", "/w/app.tsx", u"", u"TypeScript"},
      {"YAML", "ci.yml", u"", u"YAML"},
      {"Markdown", "README.md", u"", u"Markdown"},
      {"C#", "Program.cs", u"", u"C#"},
      {"XML project", "a.csproj", u"", u"XML"},
      {"empty path", "", u"", u"默认"},
  };
  for (const MatchRow& r : rows) {
    SCOPED_TRACE(r.name);
    // MatchFileType runs the first-line test unless told otherwise; the last call below passes
    // false and gets type 0 for a shell script.
    TypeMatch m = MatchFileType(t, r.path, r.firstLine);
    EXPECT_EQ(Utf16ToUtf8(t.types[m.type].description), Utf16ToUtf8(r.type));
    EXPECT_EQ(m.descriptionFile, r.descriptionFile);
  }
  // Without the first-line test (matching again after a save of the old kind).
  EXPECT_EQ(MatchFileType(t, "run", u"#!/bin/sh", false).type, 0);
}

// A table with custom types, read from a hand-written setting_u.ini.
std::unique_ptr<IniBuffer> CustomIni() {
  // The buffer starts as just a UTF-16 byte-order mark, and the keys are then added to it.
  auto ini = std::make_unique<IniBuffer>();
  *ini = IniBuffer(u"\uFEFF");
  auto set = [&](std::u16string_view s, std::u16string_view k, std::u16string_view v) {
    IniStore::SetString(ini.get(), s, k, v);
  };
  set(u"Settings", u"Custom", u"5");
  set(u"Settings\\Custom0", u"Description", u"Inc A");
  set(u"Settings\\Custom0", u"Extension", u"inc;;x1");
  set(u"Settings\\Custom1", u"Description", u"Inc B");
  set(u"Settings\\Custom1", u"Extension", u"INC");
  set(u"Settings\\Custom2", u"Description", u"Make");
  set(u"Settings\\Custom2", u"Wildcard", u"Makefile*");
  set(u"Settings\\Custom3", u"Description", u"Automake");
  set(u"Settings\\Custom3", u"Extension", u"am");
  set(u"Settings\\Custom3", u"Wildcard", u"a?c");
  set(u"Settings\\Custom4", u"Description", u"Perl script");
  set(u"Settings\\Custom4", u"First Line", u"#!/usr/bin/perl");
  set(u"Settings\\Custom4", u"Wildcard", u"x+y(1).*");
  return ini;
}

// Given an ini, ReadFileTypes adds no first-start types, so the count is the 13 built-ins plus the
// file's 5 custom types.
TEST_F(FileTypesTest, MatchingCustomTypes) {
  FileTypeTable t;
  auto ini = CustomIni();
  ReadFileTypes(t, ini.get(), nullptr);
  ASSERT_EQ(t.Count(), 18);
  // The Extension value is split at semicolons and empty items are kept, so "inc;;x1" gives three
  // entries. The last row shows that an empty item claims no file ending in a dot.
  EXPECT_EQ(t.types[13].extensions, (std::vector<std::u16string>{u"inc", u"", u"x1"}));
  // A later type's extension takes a file over from an earlier claim: a.inc goes to Inc B, and
  // Makefile.am moves from Make to Automake. A wildcard only claims a file that no earlier type
  // matched, so x+y(1).txt stays plain text although Perl script's wildcard fits it. Wildcards
  // span the whole name, ignore case, and treat +, ( and ) literally.
  const MatchRow rows[] = {
      {"the later of two types with one extension wins", "a.inc", u"", u"Inc B"},
      {"a wildcard claims a file no earlier type claimed", "Makefile.in", u"", u"Make"},
      {"a later extension takes the file over", "Makefile.am", u"", u"Automake"},
      {"? matches one unit", "abc", u"", u"Automake"},
      {"the wildcard ignores case", "ABC", u"", u"Automake"},
      {"the match spans the whole name", "abcd", u"", u"默认"},
      {"special characters are literal", "x+y(1).txt", u"", u"文本"},
      {"special characters are literal 2", "x+y(1).q", u"", u"Perl script"},
      {"no regex meaning", "xxy(1).q", u"", u"默认"},
      {"perl first line", "tool", u"#!/usr/bin/perl -w", u"Perl script"},
      {"first line not after a blank", "tool", u" #!/usr/bin/perl", u"默认"},
      {"an empty extension item claims nothing", "file.", u"", u"默认"},
  };
  for (const MatchRow& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(Utf16ToUtf8(t.types[MatchFileType(t, r.path, r.firstLine).type].description),
              Utf16ToUtf8(r.type));
  }
  // WildcardToRegex escapes the dot, turns ? into . and * into .*, and gives .+ for both * and
  // *.*. So a*.? becomes a.*\..
  EXPECT_EQ(WildcardToRegex(u"*.*"), u".+");
  EXPECT_EQ(WildcardToRegex(u"*"), u".+");
  EXPECT_EQ(WildcardToRegex(u"a*.?"), u"a.*\\..");
}

// Loading clamps out-of-range numbers, falls back where a value is empty or -1, and prefers the
// older key names where both spellings are present.
TEST_F(FileTypesTest, LoadingClampsAndFallsBack) {
  auto ini = std::make_unique<IniBuffer>();
  *ini = IniBuffer(u"\uFEFF");
  // Custom is 40, yet the table below ends up with 30 types, and the 30-entry Seq stored for it is
  // kept.
  IniStore::SetInt(ini.get(), u"Settings", u"Custom", 40);
  // Settings\1 is the C++ type's section: a tab of 0 and an indent of -3 become 1, and a margin of
  // 5 becomes 10.
  IniStore::SetInt(ini.get(), u"Settings\\1", u"Tab", 0);
  IniStore::SetInt(ini.get(), u"Settings\\1", u"Indent", -3);
  IniStore::SetInt(ini.get(), u"Settings\\1", u"Margin", 5);
  // An empty Syntax file entry does not clear a built-in type's syntax; cpp.stx comes back.
  IniStore::SetString(ini.get(), u"Settings\\1", u"Syntax file", u"");
  // With both ACP and File present, the value under ACP is the one loaded.
  IniStore::SetString(ini.get(), u"Settings\\1", u"ACP", u"old.acp");
  IniStore::SetString(ini.get(), u"Settings\\1", u"File", u"new.acp");
  // Settings\2 is Perl's section, and STX is read as its syntax path just as Syntax file is.
  IniStore::SetString(ini.get(), u"Settings\\2", u"STX", u"myperl.stx");
  // A colour of -1 stands for the default text colour, so slot 3 takes the defaultTextColor set on
  // the table before reading.
  IniStore::SetInt(ini.get(), u"Settings\\2", u"3", -1);
  IniStore::SetInt(ini.get(), u"Settings\\2", u"4", 0x123456);
  // Column Marker 10 fills columnMarkers[9], since the key numbers count from 1.
  IniStore::SetInt(ini.get(), u"Settings\\2", u"Column Marker 10", 72);
  // 0x12345 lies outside the range of one UTF-16 unit, so indentOpen ends up 0.
  IniStore::SetInt(ini.get(), u"Settings\\2", u"Indent Open", 0x12345);
  IniStore::SetInt(ini.get(), u"Settings\\2", u"Tab", 1000);  // tab and indent sizes are 1-64
  IniStore::SetInt(ini.get(), u"Settings\\2", u"Indent", 65);
  // Built-in types keep their own descriptions; a Description key in their section is ignored.
  IniStore::SetString(ini.get(), u"Settings\\2", u"Description", u"not used for a built-in type");
  // The reversed order 29 down to 0 is a permutation of all 30 indices and is kept as stored, so
  // seq[0] is 29.
  std::uint8_t seq[30];
  for (int i = 0; i < 30; ++i) seq[i] = std::uint8_t(29 - i);
  IniStore::SetBinary(ini.get(), u"Settings", u"Seq", seq, 30);
  FileTypeTable t;
  t.defaultTextColor = 0x0A0B0C;
  ReadFileTypes(t, ini.get(), nullptr);
  EXPECT_EQ(t.Count(), 30);
  EXPECT_EQ(t.seq[0], 29);
  EXPECT_EQ(t.types[kTypeCpp].tab, 1);
  EXPECT_EQ(t.types[kTypeCpp].indent, 1);
  EXPECT_EQ(t.types[kTypeCpp].margin, 10);
  EXPECT_EQ(t.types[kTypePerl].tab, 64);
  EXPECT_EQ(t.types[kTypePerl].indent, 64);
  EXPECT_EQ(t.syntax[kTypeCpp].path, u"cpp.stx");  // a cleared built-in syntax comes back
  EXPECT_EQ(t.types[kTypeCpp].completionFile, u"old.acp");
  EXPECT_EQ(t.syntax[kTypePerl].path, u"myperl.stx");
  EXPECT_EQ(t.syntax[kTypePerl].colors[3], 0x0A0B0Cu);
  EXPECT_EQ(t.syntax[kTypePerl].colors[4], 0x123456u);
  EXPECT_EQ(t.types[kTypePerl].columnMarkers[9], 72);
  EXPECT_EQ(t.types[kTypePerl].indentOpen, 0);
  EXPECT_EQ(t.types[kTypePerl].description, u"Perl");

  // Orders that are not permutations of the indices are discarded.
  for (std::vector<std::uint8_t> bad : {std::vector<std::uint8_t>{0, 1, 2}, std::vector<std::uint8_t>(13, 0)}) {
    // Each bad order is stored in an ini with no custom count, whose table has the 13 built-ins.
    // Three entries are too few, and thirteen entries that repeat 0 and hold 40 are no
    // permutation. Both orders are replaced by one whose last entry is 12.
    auto b = std::make_unique<IniBuffer>();
    *b = IniBuffer(u"\uFEFF");
    std::vector<std::uint8_t> stored = bad;
    if (stored.size() == 13) stored[12] = 40;  // beyond the count
    IniStore::SetBinary(b.get(), u"Settings", u"Seq", stored.data(), stored.size());
    FileTypeTable u;
    ReadFileTypes(u, b.get(), nullptr);
    ASSERT_EQ(u.seq.size(), 13u);
    EXPECT_EQ(u.seq[12], 12);
  }
}

// A document that lets go of its type when it goes away, as closing does.
struct TypedDoc : CMyEditDoc {
  // Releasing in the destructor drops the document's syntax and completion references when a
  // test's documents go out of scope, so no document outlives its test still holding references.
  ~TypedDoc() { kastrell::ReleaseFileType(*this); }
};

// Points the ini and syntax directories and the user-values file at a temporary directory, so
// LoadFileTypes and SaveFileTypes read and write setting_u.ini and registry_u.ini there.
class FileTypeStorageTest : public test::PlatformTest {
 protected:
  FileTypeStorageTest() {
    AppDirectories().ini = dir.Path();
    AppDirectories().syntax = dir.Path();
    AppUserValues().SetPath(dir.File("registry_u.ini"));
  }
  // Clearing the paths and refilling AppFileTypes() with the first-start table leaves the global
  // state as the next test expects it. A test's TypedDoc locals are destroyed before this runs, so
  // they release against the table they used.
  ~FileTypeStorageTest() override {
    AppDirectories().ini.clear();
    AppDirectories().syntax.clear();
    AppUserValues().SetPath("");
    AppFileTypes() = FileTypeTable();
    ReadFileTypes(AppFileTypes(), nullptr, nullptr);
  }
  std::string SettingIni() const { return dir.File("setting_u.ini"); }
  test::TempDir dir;
};

TEST_F(FileTypeStorageTest, SaveLoadSaveIsByteForByte) {
  LoadFileTypes();  // no file: the first-start table
  EXPECT_EQ(AppFileTypes().Count(), 27);
  EXPECT_EQ(test::ReadBytes(SettingIni()), "<missing>");  // loading writes nothing
  FileTypeTable& t = AppFileTypes();
  // The explorer flag ends up in registry_u.ini and the colours in setting_u.ini, so both files
  // are compared.
  t.types[kTypeCpp].explorer = true;
  t.types[kTypeText].htmlToolbar = true;
  t.types[20].function = u"^fn (.*)";
  // A colour equal to the default text colour is saved as -1, the UTF-16 "-1" searched for below.
  t.syntax[kTypeCss].colors[9] = t.defaultTextColor;
  // Swapping seq entries 0 and 5 changes the saved order; after reloading, seq[0] is 5.
  std::swap(t.seq[0], t.seq[5]);
  // An empty list means there are no open documents to match again.
  ASSERT_TRUE(SaveFileTypes({}));
  const std::string first = test::ReadBytes(SettingIni());
  const std::string firstReg = test::ReadBytes(dir.File("registry_u.ini"));
  LoadFileTypes();
  EXPECT_TRUE(AppFileTypes().types[kTypeCpp].explorer);
  EXPECT_TRUE(AppFileTypes().types[kTypeText].htmlToolbar);
  EXPECT_EQ(AppFileTypes().seq[0], 5);
  ASSERT_TRUE(SaveFileTypes({}));
  // The second save, made from what the first one wrote, must produce the same bytes in both
  // files.
  EXPECT_EQ(test::ReadBytes(SettingIni()), first);
  EXPECT_EQ(test::ReadBytes(dir.File("registry_u.ini")), firstReg);
  EXPECT_NE(first.find(std::string("-\0" "1\0", 4)), std::string::npos);  // the default text colour
  // The search text is "Explorer=1" in UTF-16LE, without the final zero byte.
  EXPECT_NE(firstReg.find(std::string("E\0x\0p\0l\0o\0r\0e\0r\0=\0" "1", 19)), std::string::npos);
}

TEST_F(FileTypeStorageTest, AHandWrittenFileGainsTheKeysASaveWrites) {
  // The file uses the older STX and ACP keys, a custom count of 3, and two Custom sections beyond
  // that count.
  ASSERT_TRUE(IniStore::WriteString(SettingIni(), u"Settings\\1", u"STX", u"c.stx"));
  ASSERT_TRUE(IniStore::WriteString(SettingIni(), u"Settings\\1", u"ACP", u"c.acp"));
  ASSERT_TRUE(IniStore::WriteInt(SettingIni(), u"Settings", u"Custom", 3));
  ASSERT_TRUE(IniStore::WriteString(SettingIni(), u"Settings\\Custom2", u"Description", u"Third"));
  ASSERT_TRUE(IniStore::WriteString(SettingIni(), u"Settings\\Custom3", u"Description", u"Surplus"));
  ASSERT_TRUE(IniStore::WriteString(SettingIni(), u"Settings\\Custom4", u"Description", u"Surplus 2"));
  LoadFileTypes();
  ASSERT_EQ(AppFileTypes().Count(), 16);  // an existing file gets no first-start types
  // Index 15 is the third custom type, from Settings\Custom2.
  EXPECT_EQ(AppFileTypes().types[15].description, u"Third");
  EXPECT_EQ(AppFileTypes().syntax[kTypeCpp].path, u"c.stx");
  AppFileTypes().types.pop_back();  // the settings dialog removed one custom type
  // The save writes the current key names and drops the old ones. It adds keys the hand-written
  // file lacked, such as column marker 10 as 0 and colour slot 16. It lowers Custom to 2 and
  // removes the sections of custom types beyond it, including the surplus ones that were never
  // loaded.
  ASSERT_TRUE(SaveFileTypes({}));
  auto ini = IniStore::Open(SettingIni());
  EXPECT_EQ(IniStore::GetString(ini.get(), u"Settings\\1", u"Syntax file"), u"c.stx");
  EXPECT_EQ(IniStore::GetString(ini.get(), u"Settings\\1", u"File"), u"c.acp");
  EXPECT_FALSE(IniStore::GetString(ini.get(), u"Settings\\1", u"STX"));
  EXPECT_FALSE(IniStore::GetString(ini.get(), u"Settings\\1", u"ACP"));
  // The default of -5 tells a missing key apart from a stored 0.
  EXPECT_EQ(IniStore::GetInt(ini.get(), u"Settings\\1", u"Column Marker 10", -5), 0);
  EXPECT_EQ(IniStore::GetInt(ini.get(), u"Settings\\1", u"16", -5), 0x800080);
  EXPECT_EQ(IniStore::GetInt(ini.get(), u"Settings", u"Custom", -5), 2);
  EXPECT_FALSE(IniStore::GetString(ini.get(), u"Settings\\Custom2", u"Description"));
  EXPECT_FALSE(IniStore::GetString(ini.get(), u"Settings\\Custom4", u"Description"));
  IniStore::Close(std::move(ini));
  // And that file reads back and saves unchanged.
  const std::string saved = test::ReadBytes(SettingIni());
  // A file in the layout the save wrote reads back and saves to the same bytes.
  LoadFileTypes();
  ASSERT_TRUE(SaveFileTypes({}));
  EXPECT_EQ(test::ReadBytes(SettingIni()), saved);
}

// The syntax files written here decide what each document acquires. Their #HTML_EMBEDDED and
// #SPECIAL_STX lines are partly overridden by the type, as the checks show.
TEST_F(FileTypeStorageTest, ApplyAcquiresTheScriptSyntaxesForHtml) {
  dir.Write("html.stx", "#KEYWORD=Tags\nbody\n#HTML_EMBEDDED=y\n");
  dir.Write("js.stx", "#KEYWORD\nfunction\n");
  dir.Write("vb.stx", "#KEYWORD\nsub\n");
  dir.Write("css.stx", "#KEYWORD\ncolor\n");
  dir.Write("php.stx", "#KEYWORD\necho\n#HTML_EMBEDDED=y\n#SPECIAL_STX=html\n");
  dir.Write("cpp.stx", "#KEYWORD\nint\n#SPECIAL_STX=perl\n");
  dir.Write("cpp.acp", "#T=if\r\nif (^!)\r\n");
  LoadFileTypes();
  FileTypeTable& t = AppFileTypes();
  TypedDoc html, php, c;
  html.SetPathName(dir.File("a.html"));
  php.SetPathName(dir.File("a.php"));
  c.SetPathName(dir.File("a.c"));
  // An HTML document takes references on its own syntax and then on the JavaScript, VBScript and
  // CSS syntaxes, in that order.
  MatchAndApplyFileType(html);
  EXPECT_EQ(html.fileType, kTypeHtml);
  EXPECT_TRUE(html.htmlScanner);
  EXPECT_EQ(html.acquiredSyntax, (std::vector<int>{kTypeHtml, kTypeJavaScript, kTypeVbScript, kTypeCss}));
  // html.stx asks for #HTML_EMBEDDED, but the HTML syntax gets the HTML special mode and is not
  // marked embedded.
  EXPECT_FALSE(t.syntax[kTypeHtml].htmlEmbedded);
  EXPECT_EQ(t.syntax[kTypeHtml].specialMode, kSpecialHtml);
  EXPECT_TRUE(html.typeValues.wordWrap);
  EXPECT_EQ(html.typeValues.tabWidth, 4);

  // PHP acquires its own syntax first and then the same four. With HTML_EMBEDDED it uses the HTML
  // scanner, and its SPECIAL_STX=html does not stay.
  MatchAndApplyFileType(php);
  EXPECT_EQ(php.acquiredSyntax,
            (std::vector<int>{kTypePhp, kTypeHtml, kTypeJavaScript, kTypeVbScript, kTypeCss}));
  EXPECT_EQ(t.syntax[kTypePhp].specialMode, kSpecialNone);  // embedded cannot keep html mode
  EXPECT_TRUE(php.htmlScanner);
  // Both documents hold the shared HTML and script syntaxes, so each count is 2.
  EXPECT_EQ(t.syntax[kTypeHtml].refCount, 2);
  EXPECT_EQ(t.syntax[kTypeJavaScript].refCount, 2);

  MatchAndApplyFileType(c);
  EXPECT_EQ(t.syntax[kTypeCpp].specialMode, kSpecialCpp);  // whatever the file says
  EXPECT_FALSE(c.htmlScanner);
  // The completion list comes from cpp.acp, and looking up IF finds the entry written as if.
  ASSERT_NE(FindCompletion(t.types[kTypeCpp].completion, u"IF"), nullptr);
  // DocumentSyntax points into the table's own entry.
  EXPECT_EQ(DocumentSyntax(c), &t.syntax[kTypeCpp]);

  // Reloading the table lets go of everything first and takes it again.
  dir.Write("cpp.stx", "#KEYWORD\nlong\n");
  // Reloading with the open documents passed rereads cpp.stx, so the new keyword is found, and
  // leaves every count as it was before.
  LoadFileTypes({&html, &php, &c});
  EXPECT_EQ(t.syntax[kTypeCpp].FindKeyword(u"long"), 0);
  EXPECT_EQ(t.syntax[kTypeHtml].refCount, 2);
  // Only the C document uses the C++ completion file.
  EXPECT_EQ(t.types[kTypeCpp].completion.refCount, 1);

  ReleaseFileType(html);
  ReleaseFileType(php);
  // When the last holder lets go, the HTML syntax's keyword groups are unloaded as well.
  EXPECT_EQ(t.syntax[kTypeHtml].refCount, 0);
  EXPECT_EQ(t.syntax[kTypeHtml].groupCount, 0);
  ReleaseFileType(c);
  // Releasing the last reference empties the completion list.
  EXPECT_TRUE(t.types[kTypeCpp].completion.empty());
}

// Through the document lifecycle: opened, given another type by the user,
// saved under new names and closed, a document holds exactly its type's
// references at every step and none afterwards.
TEST_F(FileTypeStorageTest, TheDocumentLifecycleKeepsTheReferencesBalanced) {
  dir.Write("cpp.stx", "#KEYWORD\nint\n");
  dir.Write("cpp.acp", "#T=if\r\nif (^!)\r\n");
  dir.Write("python.stx", "#KEYWORD\ndef\n");
  LoadFileTypes();
  FileTypeTable& t = AppFileTypes();
  const int python = TypeNamed(t, u"Python");
  // AppFileTypeBinding lets the document reach the app's table through DocumentEnvironment.
  AppFileTypeBinding binding;
  DocumentEnvironment env;
  env.fileTypes = &binding;
  env.save.settings.backup = false;
  // The C++ syntax and completion counts are checked together because the same type takes both;
  // the Python syntax count is checked beside them.
  auto holds = [&](int cpp, int py) {
    EXPECT_EQ(t.syntax[kTypeCpp].refCount, cpp);
    EXPECT_EQ(t.types[kTypeCpp].completion.refCount, cpp);
    EXPECT_EQ(t.syntax[python].refCount, py);
  };

  CMyEditDoc d;
  ASSERT_TRUE(d.OnOpenDocument(dir.Write("a.c", "int x;\n"), env));
  EXPECT_EQ(d.FileType(), kTypeCpp);
  EXPECT_TRUE(d.FileTypeChosenAutomatically());
  holds(1, 0);
  // A manual choice releases the C++ references and takes Python's.
  d.ApplyFileType(python, env, /*automatic=*/false);
  holds(0, 1);
  // A new name does not rematch a type the user chose.
  ASSERT_TRUE(d.DoSave(dir.File("b.c"), true, env));
  EXPECT_EQ(d.FileType(), python) << "the user's choice survives a new name";
  holds(0, 1);
  // Going back to automatic matches b.c again, so the C++ references return.
  d.MatchFileType(env);  // the chooser's "automatic" entry
  EXPECT_EQ(d.FileType(), kTypeCpp);
  holds(1, 0);
  // An automatically chosen type is matched again under the new name.
  ASSERT_TRUE(d.DoSave(dir.File("b.py"), true, env));
  EXPECT_EQ(d.FileType(), python) << "matched again under the new name";
  holds(0, 1);
  // Closing releases everything the document holds.
  d.OnCloseDocument(env);
  holds(0, 0);
}

TEST_F(FileTypeStorageTest, DocumentsFollowTheTableWhenItChanges) {
  LoadFileTypes();
  FileTypeTable& t = AppFileTypes();
  TypedDoc py, chosen, untitled;
  py.SetPathName(dir.File("tool.py"));
  MatchAndApplyFileType(py);
  const int python = TypeNamed(t, u"Python");
  EXPECT_EQ(py.fileType, python);
  // The user gives a .py document the Perl type: it keeps it through a save.
  chosen.SetPathName(dir.File("other.py"));
  // A chooser that records the entries and the preselected index it is shown, and returns a fixed
  // pick.
  struct Pick : FileTypeChooser {
    int pick;
    std::vector<std::u16string> seen;
    int selected = -1;
    std::optional<int> ChooseFileType(const std::vector<std::u16string>& e, int s) override {
      seen = e;
      selected = s;
      return pick;
    }
  } chooser;
  // Entry 0 is the automatic entry and the types follow in seq order, so Perl's entry is one past
  // its place in seq.
  chooser.pick = 1 + int(std::find(t.seq.begin(), t.seq.end(), kTypePerl) - t.seq.begin());
  MatchAndApplyFileType(chosen);
  ChangeFileTypeCommand(chosen, chooser);
  EXPECT_EQ(chooser.seen[0], u"自动");
  // 27 types plus the automatic entry.
  EXPECT_EQ(chooser.seen.size(), 28u);
  // The preselected entry is the document's current type, one past its index.
  EXPECT_EQ(chooser.selected, 1 + python);
  EXPECT_EQ(chosen.fileType, kTypePerl);
  EXPECT_TRUE(chosen.fileTypeChosen);
  // The untitled document is given CSS directly, with no path to match.
  ApplyFileType(untitled, kTypeCss);

  // The types are saved with the Python type's extension moved to type Ruby.
  const int ruby = TypeNamed(t, u"Ruby");
  t.types[python].extensions.clear();
  t.types[ruby].extensions.push_back(u"py");
  const std::vector<CMyEditDoc*> open{&py, &chosen, &untitled};
  // Saving with the open documents matches the automatically typed ones again: tool.py moves to
  // Ruby, while the user's Perl and the untitled CSS stay.
  ASSERT_TRUE(SaveFileTypes(open));
  EXPECT_EQ(py.fileType, ruby);
  EXPECT_EQ(chosen.fileType, kTypePerl);
  EXPECT_EQ(untitled.fileType, kTypeCss);

  // "自动" matches again.
  chooser.pick = 0;
  ChangeFileTypeCommand(chosen, chooser);
  EXPECT_EQ(chosen.fileType, ruby);
  EXPECT_FALSE(chosen.fileTypeChosen);

  // Custom types removed on disk: a document whose type is gone is matched again.
  ASSERT_TRUE(IniStore::WriteInt(SettingIni(), u"Settings", u"Custom", 0));
  LoadFileTypes(open);
  EXPECT_EQ(t.Count(), 13);
  EXPECT_EQ(py.fileType, 0);
  EXPECT_EQ(untitled.fileType, kTypeCss);
}

TEST_F(FileTypeStorageTest, SyntaxHighlightingCommand) {
  LoadFileTypes();
  int redraws = 0;
  // Only the second hook is set, the one called when the view must redraw; it counts its calls.
  SetFileTypeHooks({nullptr, [&] { ++redraws; }, nullptr});
  EXPECT_TRUE(SyntaxHighlightingChecked());
  // The toggle saves "Disable Syntax" to setting_u.ini at once and asks for one redraw.
  ToggleSyntaxHighlightingCommand();
  EXPECT_FALSE(SyntaxHighlightingChecked());
  EXPECT_EQ(redraws, 1);
  EXPECT_EQ(IniStore::ReadInt(SettingIni(), u"Settings", u"Disable Syntax", -1), 1);
  LoadFileTypes();
  EXPECT_TRUE(AppFileTypes().disableSyntax);
  ToggleSyntaxHighlightingCommand();
  EXPECT_EQ(IniStore::ReadInt(SettingIni(), u"Settings", u"Disable Syntax", -1), 0);
  // Clearing the hooks keeps the lambda, which refers to this test's local counter, from being
  // called after the test ends.
  SetFileTypeHooks({});
}

// The two #KEYWORD groups take slots 0 and 1, and #PREFIX7 appears as keyword 7 in slot 12. The
// line comment, block comment, quotation and number pattern each add an entry, and a named group
// shows its name.
TEST_F(FileTypesTest, ColorPage) {
  SyntaxDef s;
  ParseSyntaxText(s, u"#KEYWORD=Words\na\n#KEYWORD\nb\n#PREFIX7=$\n#LINECOMMENT2=--\n#QUOTATION1=\"\n"
                     u"#COMMENTON=/*\n#NUMBER_PATTERN=cpp\n");
  std::vector<ColorPageEntry> e = ColorPageEntries(s);
  std::vector<std::pair<std::u16string, int>> got;
  for (auto& x : e) got.emplace_back(x.name, x.slot);
  EXPECT_EQ(got, (std::vector<std::pair<std::u16string, int>>{{u"Words", 0},
                                                              {u"Keyword 2", 1},
                                                              {u"Keyword 7", 12},
                                                              {u"Line comment 2", 6},
                                                              {u"Block comment", 7},
                                                              {u"Quotation", 9},
                                                              {u"Number", 16}}));
  // In HTML mode the page has 10 entries, with Undefined tags fourth and slot 11 fifth.
  s.specialMode = kSpecialHtml;
  e = ColorPageEntries(s);
  ASSERT_EQ(e.size(), 10u);
  EXPECT_EQ(e[3].name, u"Undefined tags");
  EXPECT_EQ(e[4].slot, 11);
  // Keyword groups 6 to 10 take slots 11 to 15, while group 5 takes slot 4.
  EXPECT_EQ(KeywordColorSlot(5), 4);
  EXPECT_EQ(KeywordColorSlot(6), 11);
  EXPECT_EQ(KeywordColorSlot(10), 15);
}

}  // namespace
}  // namespace kastrell
