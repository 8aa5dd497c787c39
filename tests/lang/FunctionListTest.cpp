// The function list: the built-in and first-start patterns on small sources,
// pattern groups, two patterns merged or sorted, the entry at the caret, a
// spent step budget; and the copy of the patterns each document takes.
#include "lang/FunctionList.h"

#include <gtest/gtest.h>

#include <cstring>

#include "lang/FileTypes.h"
#include "support/PlatformTest.h"
#include "text/CMyEditDoc.h"
#include "text/TextBufferTestUtil.h"

namespace kastrell {
namespace {

using Text = std::vector<std::u16string>;

struct Listed {
  std::vector<std::int32_t> lines;
  Text texts;
};

Listed List(const Text& source, const FunctionPatternSet& p, bool sorted = false) {
  TextBuffer b;
  test::Fill(b, source);
  const FunctionList list = BuildFunctionList(b, p, sorted, 0);
  EXPECT_FALSE(list.tooComplex);
  EXPECT_FALSE(list.badPattern);
  Listed out;
  for (const FunctionEntry& e : list.entries) {
    out.lines.push_back(e.line);
    out.texts.push_back(e.text);
  }
  return out;
}

// Returns -1 when no type has the description, which the ASSERT_GE below catches.
int TypeNamed(const FileTypeTable& t, std::u16string_view description) {
  for (int i = 0; i < t.Count(); ++i)
    if (t.types[std::size_t(i)].description == description) return i;
  return -1;
}

class FunctionListTest : public test::PlatformTest {};

struct PatternCase {
  const char* type;  // the description of a built-in or first-start type
  Text source;
  std::vector<std::int32_t> lines;
};

TEST_F(FunctionListTest, EachTypePatternFindsItsFunctions) {
  FileTypeTable table;
  ReadFileTypes(table, nullptr, nullptr);
  const PatternCase cases[] = {
      {"C/C++", {u"int f(void);", u"int main(void) {", u"  return g(1);", u"static void h(int a,", u"  int b)"}, {1, 3}},
      {"Perl", {u"use strict;", u"  sub name {", u"sub x;"}, {1}},
      {"PHP", {u"<?php", u"function a($x) {", u"  function b() {", u"$f = function($y);"}, {1, 2}},
      {"JavaScript", {u"function a(x) {", u"var f = a(1);"}, {0}},
      {"Java", {u"public class A {", u"  private int x;", u"  public void f() {", u"  static int g(int a) {"}, {2, 3}},
      {"VBScript", {u"Sub Main()", u"  Private Function F(x)", u"Dim x"}, {0, 1}},
      {"Python", {u"import os", u"class A:", u"    def f(self):", u"async def g():", u"x = define(1)"}, {1, 2, 3}},
      {"sh", {u"f() {", u"function g {", u"  h () {", u"echo f()"}, {0, 1, 2}},
      {"bash", {u"my-func() {", u"x=1"}, {0}},
      {"Go", {u"package main", u"func main() {", u"func (r *T) M() int {", u"  f := func() {}"}, {1, 2}},
      {"Rust", {u"fn main() {", u"    pub(crate) async fn run() {", u"let f = |x| x;", u"pub unsafe fn g()"}, {0, 1, 3}},
      {"Lua", {u"function a()", u"local function b(x)", u"x = function() end"}, {0, 1}},
      {"Ruby", {u"class A", u"  def f(x)", u"  define_method(:g)"}, {1}},
      {"TypeScript", {u"export function a(x: number) {", u"function b() {", u"let c = b();"}, {1}},
  };
  for (const PatternCase& c : cases) {
    const int type = TypeNamed(table, std::u16string(c.type, c.type + std::strlen(c.type)));
    ASSERT_GE(type, 0) << c.type;
    const FileType& t = table.types[std::size_t(type)];
    // FunctionPatternSet holds a pattern, its group, a second pattern and its group, taken here
    // from the type in that order.
    EXPECT_EQ(List(c.source, {t.function, t.pattern, t.function2, t.pattern2}).lines, c.lines) << c.type;
  }
}

TEST_F(FunctionListTest, EntriesShowTheLineOrAGroup) {
  const Text perl{u"  sub alpha {", u"sub beta($) {", u"sub {"};
  // With group 0 an entry shows the whole line, without its leading blanks.
  EXPECT_EQ(List(perl, {u"^[ \\t]*sub[ \\t][^;]*$", 0, u"", 0}).texts, (Text{u"sub alpha {", u"sub beta($) {", u"sub {"}));
  // Group 1 shows the captured name; "sub {" has no name, so it does not match.
  EXPECT_EQ(List(perl, {u"^[ \\t]*sub[ \\t]+([a-z_]+)", 1, u"", 0}).texts, (Text{u"alpha", u"beta"}));
  // An empty group shows the line.
  EXPECT_EQ(List(perl, {u"^[ \\t]*sub[ \\t]+([a-z_]*)", 1, u"", 0}).texts,
            (Text{u"alpha", u"beta", u"sub {"}));
  // A group beyond 5 names nothing: the line.
  EXPECT_EQ(List({u"sub x"}, {u"sub (x)", 6, u"", 0}).texts, (Text{u"sub x"}));
}

TEST_F(FunctionListTest, TwoPatternsMergeByLineOrSortByText) {
  const Text source{u"class B", u"def z", u"class A", u"def y", u"def a"};
  const FunctionPatternSet p{u"^def ([a-z]+)", 1, u"^class ([A-Z]+)", 1};
  // Unsorted, the entries of both patterns are merged in line order.
  const Listed merged = List(source, p);
  EXPECT_EQ(merged.lines, (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
  const Listed sorted = List(source, p, true);
  // Sorting compares text by code unit, so capitals come before small letters.
  EXPECT_EQ(sorted.texts, (Text{u"A", u"B", u"a", u"y", u"z"}));
  // A line both patterns match is listed by each, pattern 1 first.
  EXPECT_EQ(List({u"fn x"}, {u"^fn", 0, u"x$", 0}).lines, (std::vector<std::int32_t>{0, 0}));
  // Empty patterns list nothing.
  EXPECT_TRUE(List(source, {u"", 0, u"", 0}).lines.empty());
  EXPECT_EQ(List(source, {u"^def", 0, u"", 0}).lines, (std::vector<std::int32_t>{1, 3, 4}));
}

TEST_F(FunctionListTest, TheEntryAtTheCaret) {
  TextBuffer b;
  test::Fill(b, {u"zeta()", u"  body", u"alpha()", u"  body", u"mid()", u"  body", u"  body"});
  const FunctionPatternSet p{u"^[a-z]+\\(", 0, u"", 0};
  struct Case {
    std::int32_t caret;
    bool sorted;
    std::u16string selected;
  };
  const Case cases[] = {{5, false, u"mid()"}, {3, false, u"alpha()"}, {0, false, u"zeta()"},
                        {6, true, u"mid()"},  {2, true, u"alpha()"},  {1, true, u"zeta()"}};
  for (const Case& c : cases) {
    const FunctionList list = BuildFunctionList(b, p, c.sorted, c.caret);
    ASSERT_GE(list.selected, 0);
    EXPECT_EQ(list.entries[std::size_t(list.selected)].text, c.selected) << c.caret << (c.sorted ? " sorted" : "");
  }
  test::Fill(b, {u"  x", u"f()"});
  EXPECT_EQ(BuildFunctionList(b, p, false, 0).selected, 0);  // none above: the first
  // With no entries, selected is -1.
  EXPECT_EQ(BuildFunctionList(b, {u"", 0, u"", 0}, false, 0).selected, -1);
}

TEST_F(FunctionListTest, ASpentBudgetKeepsTheEntriesFoundBeforeIt) {
  TextBuffer b;
  Text source{u"f1", u"f2"};
  for (int i = 0; i < 50; ++i) source.push_back(std::u16string(40, u'a'));
  source.push_back(u"f3");
  test::Fill(b, source);
  // The second pattern backtracks heavily on the 50 lines of a's, which never contain c, and
  // spends the step budget. The first pattern's entries, including f3 after those lines, stay.
  const FunctionList list = BuildFunctionList(b, {u"^f", 0, u"^(a|a)*(a|a)*(a|a)*(a|a)*c", 0}, false, 0);
  EXPECT_TRUE(list.tooComplex);
  ASSERT_EQ(list.entries.size(), 3u);
  EXPECT_EQ(list.entries[2].text, u"f3");
}

TEST_F(FunctionListTest, ABadPatternIsReportedAndTheOtherStillCounts) {
  TextBuffer b;
  test::Fill(b, {u"f()"});
  // "(" does not compile; the list flags it and still lists what ^f finds.
  const FunctionList list = BuildFunctionList(b, {u"(", 0, u"^f", 0}, false, 0);
  EXPECT_TRUE(list.badPattern);
  EXPECT_EQ(list.entries.size(), 1u);
}

TEST_F(FunctionListTest, EachDocumentCopiesItsTypesPatterns) {
  LoadFileTypes();
  FileTypeTable& table = AppFileTypes();
  const int python = TypeNamed(table, u"Python");
  ASSERT_GE(python, 0);
  CMyEditDoc doc;
  // ApplyFileType copies the type's patterns into typeValues, so editing the document's copy
  // leaves the table unchanged.
  ApplyFileType(doc, python);
  EXPECT_EQ(doc.typeValues.function, table.types[std::size_t(python)].function);
  EXPECT_EQ(doc.typeValues.function2, u"^[ \\t]*class[ \\t]");
  doc.typeValues.function = u"^mine";
  EXPECT_NE(table.types[std::size_t(python)].function, u"^mine");
  ReleaseFileType(doc);

  // DefaultFunctionPatterns gives the type's default pair, not the table's current one. After the
  // table's Python pattern changes, it still returns the def pattern, and plain text has none.
  EXPECT_EQ(DefaultFunctionPatterns(table, kTypeCpp).first, u"^[a-z_].*\\([^;]*$");
  EXPECT_EQ(DefaultFunctionPatterns(table, kTypeText).first, u"");
  EXPECT_EQ(DefaultFunctionPatterns(table, python).second, u"^[ \\t]*class[ \\t]");
  table.types[std::size_t(python)].function = u"^changed";
  EXPECT_EQ(DefaultFunctionPatterns(table, python).first, u"^[ \\t]*(async[ \\t]+)?def[ \\t]");
}

}  // namespace
}  // namespace kastrell
