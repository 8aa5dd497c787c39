/*
 * Tests editing the file type table and committing the result. A FileTypeEdit copies a
 * FileTypeTable into rows that Row(i) exposes. Check reports the first refused field, and Add,
 * Remove and Move change the rows and the display order Seq. CommitFileTypes then writes the ini
 * files, updates the live table and reapplies types to the documents it is given, counting rescans
 * and relayouts in a report. FileTypeCommitTest points every settings location at a temporary
 * folder, counts the hook calls, and on teardown restores the built-in table so later tests start
 * clean.
 */
#include "lang/FileTypeEdit.h"

#include <gtest/gtest.h>

#include "app/Directories.h"
#include "app/IniStore.h"
#include "app/UserValues.h"
#include "platform/StringIds.h"
#include "support/PlatformTest.h"
#include "support/TempDir.h"
#include "text/CMyEditDoc.h"

namespace kastrell {
namespace {

// Scans in index order and returns the first exact match; -100 means none was found and cannot be
// taken for a real index or for Add's -1.
int TypeNamed(const FileTypeTable& t, std::u16string_view description) {
  for (int i = 0; i < t.Count(); ++i)
    if (t.types[std::size_t(i)].description == description) return i;
  return -100;
}

// Same search over an edit's rows, so it sees the renumbering that Add and Remove cause, which the
// table does not have until a commit.
int RowNamed(const FileTypeEdit& e, std::u16string_view description) {
  for (int i = 0; i < e.Count(); ++i)
    if (e.Row(i).type.description == description) return i;
  return -100;
}

class FileTypeEditTest : public test::PlatformTest {};

TEST_F(FileTypeEditTest, FieldsAsTyped) {
  const struct {
    std::u16string typed;
    std::vector<std::u16string> stored;
  } extensions[] = {
      {u"py", {u"py"}},
      {u"*.py; .pyw ;pyi", {u"py", u"pyw", u"pyi"}},
      {u";;c;;c;", {u"c"}},
      {u"", {}},
      {u"*", {}},
  };
  // Leading "*" and "." and surrounding spaces are trimmed, empty pieces and duplicates are
  // dropped, and a lone "*" yields no extension.
  for (const auto& row : extensions) EXPECT_EQ(ParseExtensions(row.typed), row.stored) << std::string(row.typed.begin(), row.typed.end());
  // Empty text means no indent character (0). One UTF-16 unit is kept as typed, and anything
  // longer, a surrogate pair included, is refused as nullopt.
  EXPECT_EQ(ParseIndentCharacter(u""), char16_t(0));
  EXPECT_EQ(ParseIndentCharacter(u"{"), u'{');
  EXPECT_EQ(ParseIndentCharacter(u"\u00E9"), u'\u00E9');
  EXPECT_FALSE(ParseIndentCharacter(u"{}"));
  EXPECT_FALSE(ParseIndentCharacter(u"\U0001F600"));  // two UTF-16 units
  // Picking pure white stores 0xFEFEFE while other colours pass unchanged; the white test below
  // checks that this value reaches the ini file.
  EXPECT_EQ(PickedSlotColor(0xFFFFFF), 0xFEFEFEu);
  EXPECT_EQ(PickedSlotColor(0x00FF00), 0x00FF00u);
}

TEST_F(FileTypeEditTest, EveryRefusedField) {
  FileTypeTable table;
  // Even with both arguments null, the table holds the 27 types that AddRemoveAndMove counts,
  // Python among them.
  ReadFileTypes(table, nullptr, nullptr);
  const int python = TypeNamed(table, u"Python");
  const struct {
    const char* name;
    void (*edit)(EditedFileType&);
    FileTypeField field;
    unsigned message;
  } rows[] = {
      {"CR in the wildcard", [](EditedFileType& r) { r.type.wildcard = u"a\rb"; }, FileTypeField::Wildcard,
       ids::kTypeFieldLineBreak},
      {"LF in the first line", [](EditedFileType& r) { r.type.firstLine = u"#!\n"; }, FileTypeField::FirstLine,
       ids::kTypeFieldLineBreak},
      {"NUL in the description", [](EditedFileType& r) { r.type.description = std::u16string(u"Py\0x", 4); },
       FileTypeField::Description, ids::kTypeFieldLineBreak},
      {"LF in an extension", [](EditedFileType& r) { r.type.extensions = {u"p\ny"}; }, FileTypeField::Extensions,
       ids::kTypeFieldLineBreak},
      {"LF in the syntax file", [](EditedFileType& r) { r.syntax = u"x\n.stx"; }, FileTypeField::Syntax,
       ids::kTypeFieldLineBreak},
      {"empty description", [](EditedFileType& r) { r.type.description.clear(); }, FileTypeField::Description,
       ids::kTypeDescriptionEmpty},
      {"a built-in's description", [](EditedFileType& r) { r.type.description = u"Perl"; }, FileTypeField::Description,
       ids::kTypeDescriptionTaken},
      {"function pattern that does not compile", [](EditedFileType& r) { r.type.function = u"^def(["; },
       FileTypeField::Function, ids::kFunctionPatternInvalid},
      {"second function pattern", [](EditedFileType& r) { r.type.function2 = u"(a"; }, FileTypeField::Function2,
       ids::kFunctionPatternInvalid},
  };
  // An untouched edit passes Check, so each refusal below comes from the one field its row
  // changes.
  EXPECT_FALSE(FileTypeEdit(table).Check());
  for (const auto& row : rows) {
    // A fresh edit per row keeps the cases apart; a bad field left over from an earlier row would
    // be reported in place of the row's own.
    FileTypeEdit edit(table);
    row.edit(edit.Row(python));
    std::optional<FileTypeProblem> p = edit.Check();
    ASSERT_TRUE(p) << row.name;
    EXPECT_EQ(p->type, python) << row.name;
    EXPECT_EQ(p->field, row.field) << row.name;
    EXPECT_EQ(p->stringId, row.message) << row.name;
  }
  // An added type without a description is refused until it has one.
  FileTypeEdit edit(table);
  // Add returns the new row's index, and the empty-description rule points Check at that row until
  // it has a name.
  const int added = edit.Add(u"");
  EXPECT_EQ(edit.Check()->type, added);
  edit.Row(added).type.description = u"Nim";
  EXPECT_FALSE(edit.Check());
}

TEST_F(FileTypeEditTest, AddRemoveAndMove) {
  FileTypeTable table;
  ReadFileTypes(table, nullptr, nullptr);
  FileTypeEdit edit(table);
  EXPECT_FALSE(edit.Changed(table));
  // Add fills indexes 27 to 29 and then returns -1, since the edit holds at most 30 types.
  ASSERT_EQ(edit.Count(), 27);
  EXPECT_EQ(edit.Add(u"A"), 27);
  EXPECT_EQ(edit.Add(u"B"), 28);
  EXPECT_EQ(edit.Add(u"C"), 29);
  EXPECT_EQ(edit.Add(u"D"), -1);  // 30 types
  // A new row takes the default slot colours and goes to the end of the display order.
  EXPECT_EQ(edit.Row(29).colors[0], DefaultSlotColor(0));
  EXPECT_EQ(edit.Seq().back(), 29);
  EXPECT_TRUE(edit.Changed(table));

  EXPECT_FALSE(edit.Remove(kTypeCss));  // built in
  const int python = RowNamed(edit, u"Python");
  // Removing Python shifts the next row (sh) into its index; origin still records the table index
  // it came from, python + 1.
  ASSERT_TRUE(edit.Remove(python));
  EXPECT_EQ(edit.Count(), 29);
  EXPECT_EQ(edit.Row(python).type.description, u"sh");
  EXPECT_EQ(edit.Row(python).origin, python + 1);
  // The display order lost the removed index and counts down the later ones.
  ASSERT_EQ(edit.Seq().size(), 29u);
  EXPECT_EQ(edit.Seq()[std::size_t(python)], python);
  EXPECT_EQ(edit.Seq().back(), 28);
  // Remap takes each old table index to its new one: the removed index gives -1, later indexes
  // move down by one, and earlier ones such as kTypeCpp stay.
  const std::vector<int> remap = edit.Remap(table.Count());
  EXPECT_EQ(remap[std::size_t(python)], -1);
  EXPECT_EQ(remap[std::size_t(python + 1)], python);
  EXPECT_EQ(remap[kTypeCpp], kTypeCpp);

  // Moving changes the display order only.
  EXPECT_FALSE(edit.Move(0, -1));
  EXPECT_FALSE(edit.Move(28, +1));
  // Only display positions 0 and 1 swap; row 0 keeps its index and its description.
  ASSERT_TRUE(edit.Move(0, +1));
  EXPECT_EQ(edit.Seq()[0], 1);
  EXPECT_EQ(edit.Seq()[1], 0);
  EXPECT_EQ(edit.Row(0).type.description, u"默认");
  EXPECT_EQ(edit.DisplayPosition(0), 1);
}

// A document that lets go of its type when it goes away, as closing does.
struct TypedDoc : CMyEditDoc {
  // The path and the optional first line are set before matching, because matching goes by file
  // name or by first line (the shebang script below becomes Python).
  explicit TypedDoc(const std::string& path, std::u16string_view firstLine = {}) {
    if (!path.empty()) SetPathName(path);
    if (!firstLine.empty()) Buffer().InsertUnits(0, 0, firstLine.data(), std::int32_t(firstLine.size()));
    MatchAndApplyFileType(*this);
  }
  // Releasing here mirrors closing, so reference counts such as the syntax refCount checked below
  // count only live documents.
  ~TypedDoc() { kastrell::ReleaseFileType(*this); }
};

class FileTypeCommitTest : public test::PlatformTest {
 protected:
  // Ini, registry and syntax paths are set before LoadFileTypes so that loading and committing
  // touch only the temp folder and the source data. The hooks count applied and valuesChanged
  // calls.
  FileTypeCommitTest() {
    AppDirectories().ini = dir.Path();
    AppDirectories().syntax = KASTRELL_SOURCE_DATA_DIR;
    AppUserValues().SetPath(dir.File("registry_u.ini"));
    LoadFileTypes();
    FileTypeHooks hooks;
    hooks.applied = [this](CMyEditDoc&) { ++applied; };
    hooks.valuesChanged = [this](CMyEditDoc&) { ++relaid; };
    SetFileTypeHooks(std::move(hooks));
  }
  // Hooks are cleared first so no callback can reach this object while the globals are reset, and
  // the built-in table is read again so committed changes do not leak into other tests.
  ~FileTypeCommitTest() override {
    SetFileTypeHooks({});
    AppDirectories().ini.clear();
    AppDirectories().syntax.clear();
    AppUserValues().SetPath("");
    AppFileTypes() = FileTypeTable();
    ReadFileTypes(AppFileTypes(), nullptr, nullptr);
  }
  std::string SettingIni() const { return dir.File("setting_u.ini"); }
  test::TempDir dir;
  int applied = 0, relaid = 0;
};

TEST_F(FileTypeCommitTest, ATabWidthChangeLaysOutOnlyThatTypesDocuments) {
  TypedDoc c(dir.File("a.c")), perl(dir.File("b.pl")), html(dir.File("c.html"));
  ASSERT_EQ(c.fileType, kTypeCpp);
  const SyntaxDef* cppSyntax = DocumentSyntax(c);
  ASSERT_NE(cppSyntax, nullptr);
  // Building the documents already fired the applied hook, so the count is reset to cover only the
  // commit.
  applied = 0;
  FileTypeEdit edit(AppFileTypes());
  edit.Row(kTypeCpp).type.tab = 2;
  FileTypeCommitReport report;
  // A tab width change touches only the C document: one valuesChanged call, no rescan and no
  // reapplication, and the parsed syntax object stays the same.
  ASSERT_TRUE(CommitFileTypes(edit, {&c, &perl, &html}, &report));
  EXPECT_EQ(report.rescanned, 0);
  EXPECT_EQ(report.relaid, 1);
  EXPECT_EQ(applied, 0);
  EXPECT_EQ(relaid, 1);
  EXPECT_EQ(c.typeValues.tabWidth, 2);
  EXPECT_EQ(DocumentSyntax(c), cppSyntax);  // the parsed syntax stayed
  EXPECT_EQ(IniStore::ReadInt(SettingIni(), u"Settings\\1", u"Tab", 0), 2);
  // A colour change rescans the documents that use the slot, and only them.
  FileTypeEdit colours(AppFileTypes());
  colours.Row(kTypeCpp).colors[0] = 0x123456;
  // A colour change rescans only the C document, and refCount 1 shows that only it still holds the
  // C syntax afterwards.
  ASSERT_TRUE(CommitFileTypes(colours, {&c, &perl, &html}, &report));
  EXPECT_EQ(report.rescanned, 1);
  EXPECT_EQ(report.relaid, 0);
  EXPECT_EQ(AppFileTypes().syntax[kTypeCpp].colors[0], 0x123456u);
  EXPECT_EQ(AppFileTypes().syntax[kTypeCpp].refCount, 1);
}

TEST_F(FileTypeCommitTest, RemovingACustomTypeRenumbersTheLaterOnes) {
  FileTypeTable& t = AppFileTypes();
  const int python = TypeNamed(t, u"Python"), ruby = TypeNamed(t, u"Ruby"), lua = TypeNamed(t, u"Lua");
  // The Python type's per-user values, which must go with it.
  FileTypeEdit first(t);
  // This Ruby per-user value is committed first so the removal can be checked to carry it along
  // with Ruby.
  first.Row(ruby).type.htmlToolbar = true;
  ASSERT_TRUE(CommitFileTypes(first, {}));
  TypedDoc py(dir.File("tool.py")), script(dir.File("run"), u"#!/usr/bin/env python3"), rb(dir.File("x.rb")),
      chosen(dir.File("y.txt")), untitled("");
  // The Lua document is set by hand and flagged as chosen, and the untitled one gets CSS, so that
  // renumbering, not rematching, has to move them.
  ApplyFileType(chosen, lua);
  chosen.fileTypeChosen = true;
  ApplyFileType(untitled, kTypeCss);
  ASSERT_EQ(script.fileType, python);
  ASSERT_EQ(rb.fileType, ruby);

  FileTypeEdit edit(t);
  const int position = edit.DisplayPosition(ruby);
  ASSERT_TRUE(edit.Remove(python));
  FileTypeCommitReport report;
  // Python's two documents fall back to type 0, the Ruby and Lua documents follow to index - 1,
  // the chosen flag survives, and the four typed-by-file documents count as rescans.
  ASSERT_TRUE(CommitFileTypes(edit, {&py, &script, &rb, &chosen, &untitled}, &report));
  EXPECT_EQ(t.Count(), 26);
  // The documents of the removed type are matched again; the later types'
  // documents follow their type to its new index.
  EXPECT_EQ(py.fileType, 0);
  EXPECT_EQ(script.fileType, 0);
  EXPECT_EQ(rb.fileType, ruby - 1);
  EXPECT_EQ(t.types[std::size_t(rb.fileType)].description, u"Ruby");
  EXPECT_TRUE(rb.typeValues.htmlToolbar);
  EXPECT_EQ(chosen.fileType, lua - 1);
  EXPECT_TRUE(chosen.fileTypeChosen);
  EXPECT_EQ(untitled.fileType, kTypeCss);
  EXPECT_EQ(report.rescanned, 4);
  // Ruby's display slot moves one earlier because Python's slot ahead of it is gone.
  EXPECT_EQ(t.seq[std::size_t(position - 1)], ruby - 1);
  // Its sections are positional: the last one goes, Ruby moved down.
  EXPECT_EQ(IniStore::ReadInt(SettingIni(), u"Settings", u"Custom", 0), 13);
  EXPECT_FALSE(IniStore::ReadString(SettingIni(), TypeSection(26), u"Description"));
  EXPECT_EQ(IniStore::ReadString(SettingIni(), TypeSection(ruby - 1), u"Description").value_or(u""), u"Ruby");
  EXPECT_EQ(IniStore::ReadInt(dir.File("registry_u.ini"), TypeSection(ruby - 1), u"HTML Toolbar", 0), 1);
  EXPECT_FALSE(IniStore::ReadString(dir.File("registry_u.ini"), TypeSection(26), u"HTML Toolbar"));
  // The next load finds the same table.
  LoadFileTypes();
  EXPECT_EQ(TypeNamed(AppFileTypes(), u"Ruby"), ruby - 1);
  EXPECT_EQ(TypeNamed(AppFileTypes(), u"Python"), -100);
}

TEST_F(FileTypeCommitTest, AnAddedTypeClaimsOpenDocumentsAndKeepsTheFirstLineTest) {
  FileTypeTable& t = AppFileTypes();
  TypedDoc nim(dir.File("a.nim")), script(dir.File("run"), u"#!/usr/bin/env python3");
  ASSERT_EQ(nim.fileType, 0);
  FileTypeEdit edit(t);
  const int added = edit.Add(u"Nim");
  edit.Row(added).type.extensions = ParseExtensions(u"*.nim");
  edit.Row(added).type.tab = 2;
  // The commit rematches open documents: the .nim file is claimed with tab 2, while the script's
  // first-line match keeps it Python.
  ASSERT_TRUE(CommitFileTypes(edit, {&nim, &script}));
  EXPECT_EQ(nim.fileType, added);
  EXPECT_EQ(nim.typeValues.tabWidth, 2);
  EXPECT_EQ(script.fileType, TypeNamed(t, u"Python"));
  EXPECT_EQ(IniStore::ReadString(SettingIni(), TypeSection(added), u"Extension").value_or(u""), u"nim");
}

TEST_F(FileTypeCommitTest, TextColourSlotsAndPureWhite) {
  // A hand-written file: -1 follows the text colour, 16777215 as written.
  ASSERT_TRUE(IniStore::WriteInt(SettingIni(), u"Settings\\1", u"5", -1));
  ASSERT_TRUE(IniStore::WriteInt(SettingIni(), u"Settings\\1", u"6", 0xFFFFFF));
  LoadFileTypes();
  FileTypeTable& t = AppFileTypes();
  EXPECT_EQ(t.syntax[kTypeCpp].colors[5], kDefaultTextColour);
  FileTypeEdit edit(t);
  // Picked white is written as 0xFEFEFE, the text colour as -1, and the untouched slot 8 keeps its
  // default 0x008000.
  edit.Row(kTypeCpp).colors[6] = PickedSlotColor(0xFFFFFF);
  edit.Row(kTypeCpp).colors[7] = kDefaultTextColour;  // "text colour" chosen
  ASSERT_TRUE(CommitFileTypes(edit, {}));
  EXPECT_EQ(IniStore::ReadInt(SettingIni(), u"Settings\\1", u"5", 0), -1);
  EXPECT_EQ(IniStore::ReadInt(SettingIni(), u"Settings\\1", u"6", 0), 0xFEFEFE);
  EXPECT_EQ(IniStore::ReadInt(SettingIni(), u"Settings\\1", u"7", 0), -1);
  EXPECT_EQ(IniStore::ReadInt(SettingIni(), u"Settings\\1", u"8", 0), 0x008000);
}

TEST_F(FileTypeCommitTest, AFailedWriteChangesNothing) {
  TypedDoc c(dir.File("a.c"));
  // A missing ini folder makes the write fail. Neither the removal nor the tab change reaches the
  // table or the open document.
  AppDirectories().ini = dir.File("missing/folder");
  FileTypeEdit edit(AppFileTypes());
  edit.Row(kTypeCpp).type.tab = 3;
  ASSERT_TRUE(edit.Remove(TypeNamed(AppFileTypes(), u"Go")));
  EXPECT_FALSE(CommitFileTypes(edit, {&c}));
  EXPECT_EQ(AppFileTypes().Count(), 27);
  EXPECT_EQ(AppFileTypes().types[kTypeCpp].tab, 4);
  EXPECT_EQ(c.typeValues.tabWidth, 4);
}

}  // namespace
}  // namespace kastrell
