// New documents from the shipped templates and from one that cannot be read.
#include <gtest/gtest.h>

#include "lang/DocumentFileTypes.h"
#include "platform/StringIds.h"
#include "platform/Utf.h"
#include "text/CMyEditDoc.h"
#include "text/DocumentEnvironment.h"
#include "view/TemplateDocument.h"
#include "view/TypedViewTest.h"

namespace kastrell::test {
namespace {

// Fixture for documents started from template files: its environment resolves file types through
// `binding`, and the hook installed here makes each applied file type also re-apply the session's
// layout, so an HTML template gets its wrapping.
class TemplateDocumentTest : public TypedViewTest {
 protected:
  TemplateDocumentTest() {
    env.fileTypes = &binding;
    // As the workbench does: the session takes the type's layout (HTML wraps).
    SetFileTypeHooks(FileTypeHooks{[this](CMyEditDoc&) { session.TypeApplied(&AppFileTypes(), options, false); }, {}, {}});
    // A title without an extension, so the rows can check that starting from a template appends
    // the template's extension to it.
    session.Doc().SetTitle("\u65E0\u6807\u9898" "3");
  }
  ~TemplateDocumentTest() override { SetFileTypeHooks({}); }
  AppFileTypeBinding binding;
  DocumentEnvironment env;
};

TEST_F(TemplateDocumentTest, ShippedTemplatesGiveTypeTitleTextAndCaret) {
  struct Row {
    const char* file;
    int type;  // -1: the custom type of that description
    const char* description;
    const char* title;
    TextPos caret;
    const char* lineAtCaret;
  };
  // Each row gives a template name, the expected type, title, caret and the text of the caret's
  // line. A type of -1 is looked up by description in the loaded table, and the loop below keeps
  // the last index whose description matches.
  for (const Row& r : {Row{"template.html", kTypeHtml, "", "\u65E0\u6807\u9898" "3.html", {4, 7}, "<title></title>"},
                       Row{"template.cpp", kTypeCpp, "", "\u65E0\u6807\u9898" "3.cpp", {4, 1}, "\t"},
                       Row{"template.py", -1, "Python", "\u65E0\u6807\u9898" "3.py", {1, 3}, "\"\"\"\"\"\""},
                       Row{"template.sh", -1, "sh", "\u65E0\u6807\u9898" "3.sh", {3, 0}, ""}}) {
    SCOPED_TRACE(r.file);
    // The previous row changed the text, the title and the type, so each row resets them before it
    // starts.
    SetText({u""});
    session.Doc().SetTitle("\u65E0\u6807\u9898" "3");
    CMyEditView& v = AddView();
    ASSERT_TRUE(StartFromTemplate(v, Utf8ToUtf16(r.file), env));
    int type = r.type;
    if (type < 0)
      for (int i = 0; i < AppFileTypes().Count(); ++i)
        if (AppFileTypes().types[i].description == Utf8ToUtf16(r.description)) type = i;
    EXPECT_EQ(session.Doc().FileType(), type);
    EXPECT_EQ(TitleWithoutMarker(session.Doc().Title()), r.title);
    EXPECT_TRUE(session.Doc().IsModified());
    EXPECT_EQ(v.CaretPos(), r.caret);
    EXPECT_EQ(Utf16ToUtf8(session.Doc().Buffer().LineView(r.caret.line)), r.lineAtCaret);
    // Everything after the marker arrived too, and nothing of the markup.
    EXPECT_EQ(PlainText(session).find(u"^"), std::u16string::npos);
    // Together with the next check, this proves the layout covers the whole inserted text: no row
    // points past the last line, and the final row sits on the last line.
    for (const RowEntry& row : Rows()) ASSERT_LT(row.line, session.Doc().Buffer().LineCount());
    ASSERT_EQ(Rows().back().line, session.Doc().Buffer().LineCount() - 1);
    // Dropping the panes and their hosts lets the next row's AddView start again from a single
    // pane.
    views.clear();
    hosts.clear();
  }
}

// A missing template still applies the type named by the file's extension, but the call returns
// false, shows the read error with the name as its argument, and leaves the text empty and
// unmodified.
TEST_F(TemplateDocumentTest, ATemplateThatCannotBeReadIsReportedAndLeavesTheTypedDocumentEmpty) {
  SetText({u""});
  CMyEditView& v = AddView();
  hp.boxes.Expect(ExpectedBox{ids::kTemplateReadError, Answer::Ok, false, {}, {}, "missing.cpp"});
  EXPECT_FALSE(StartFromTemplate(v, u"missing.cpp", env));
  EXPECT_EQ(session.Doc().FileType(), kTypeCpp);
  EXPECT_EQ(Utf16ToUtf8(PlainText(session)), "");
  EXPECT_FALSE(session.Doc().IsModified());
}

}  // namespace
}  // namespace kastrell::test
