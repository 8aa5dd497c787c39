// Typing into the real editor pane on Qt's offscreen platform: a small C
// function typed key by key comes out indented and highlighted; an input
// method's composition stays out of the document until it is committed; the
// default keys run the editing commands.
#include <QInputMethodEvent>
#include <QTest>

#include "lang/Highlighter.h"
#include "platform/Utf.h"
#include "ui/WindowTestSupport.h"
#include "view/DocumentSession.h"
#include "view/EditCommands.h"
#include "view/FontMetrics.h"

namespace kastrell {
namespace {

class EditingWidgetTest : public test::WindowTest {
 protected:
  ~EditingWidgetTest() override { SetInsertMode(true); }

  EditorWidget& OpenFocused(const std::string& text, const char* fileName) {
    EditorWidget& pane = Open(text, fileName);
    pane.setFocus();
    QApplication::processEvents();
    return pane;
  }
  std::string Line(EditorWidget& pane, int line) {
    return Utf16ToUtf8(pane.View().Doc().Buffer().LineView(line));
  }
  // Keys as a user types them: text through key events, Enter as Return.
  void Type(EditorWidget& pane, const QString& keys) {
    for (QChar c : keys) {
      if (c == QLatin1Char('\n')) QTest::keyClick(&pane, Qt::Key_Return);
      else QTest::keyClicks(&pane, QString(c));
    }
    QApplication::processEvents();
  }
};

TEST_F(EditingWidgetTest, ACFunctionTypedWithEnterAndBracesIsIndentedAndHighlighted) {
  EditorWidget& pane = OpenFocused("", "typed.c");
  CMyEditDoc& doc = pane.View().Doc();
  ASSERT_EQ(doc.typeValues.indentOpen, u'{');
  doc.typeValues.autoCompletion = false;  // the braces are typed here, not expanded from "if "
  Type(pane, QStringLiteral("int main(void) {\nif (x) {\nreturn 0;\n}\nfoo(a,\nb);\n}"));
  const TextBuffer& b = doc.Buffer();
  ASSERT_EQ(b.LineCount(), 7);
  const int indent = doc.typeValues.indentWidth;
  const std::int32_t expected[] = {0, indent, 2 * indent, indent, indent, 2 * indent, 0};
  const char* texts[] = {"int main(void) {", "if (x) {", "return 0;", "}", "foo(a,", "b);", "}"};
  for (int l = 0; l < 7; ++l) {
    EXPECT_EQ(b.LeadingWidth(l, true), expected[l]) << "line " << l;
    const std::string line = Line(pane, l);
    EXPECT_EQ(line.substr(line.find_first_not_of(" \t")), texts[l]) << "line " << l;
  }
  // "return" is drawn in a keyword colour, "0" not in the default one either.
  RunList runs;
  pane.View().Session().Highlight().LineRuns(2, runs);
  const std::int32_t at = b.LineView(2).find(u'r');
  bool keyword = false;
  for (const ColourRun& r : runs)
    if (r.start <= at) keyword = r.colour != 0xFFFFFF;  // 0xFFFFFF: the default text colour
  EXPECT_TRUE(keyword);
  // Undo goes back to where a re-indented brace closed the typing.
  QTest::keyClick(&pane, Qt::Key_Z, Qt::ControlModifier);
  QApplication::processEvents();
  EXPECT_EQ(b.LineCount(), 4);
  EXPECT_EQ(Line(pane, 3).back(), '}');
}

TEST_F(EditingWidgetTest, APreeditStaysOutOfTheDocumentUntilTheCommit) {
  EditorWidget& pane = OpenFocused("ab\n", "ime.txt");
  pane.View().SetCaretPos({0, 1});
  QInputMethodEvent preedit(QStringLiteral("zhong"), {QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, 5, 1)});
  QApplication::sendEvent(&pane, &preedit);
  QApplication::processEvents();
  EXPECT_EQ(Line(pane, 0), "ab");
  EXPECT_EQ(pane.Preedit(), QStringLiteral("zhong"));
  EXPECT_FALSE(pane.View().Doc().IsModified());
  // The input method places its window at the caret and uses the editor font.
  const QRect r = pane.inputMethodQuery(Qt::ImCursorRectangle).toRect();
  EXPECT_EQ(r.x(), pane.viewport()->geometry().x() + pane.View().TextLeft() + int(pane.View().CaretX()));
  EXPECT_EQ(pane.inputMethodQuery(Qt::ImFont).value<QFont>().family(),
            QFont(QStringLiteral("DejaVu Sans Mono")).family());
  QInputMethodEvent commit;
  commit.setCommitString(QString::fromUtf8("\xE4\xB8\xAD\xE6\x96\x87"));
  QApplication::sendEvent(&pane, &commit);
  QApplication::processEvents();
  EXPECT_EQ(Line(pane, 0), "a\xE4\xB8\xAD\xE6\x96\x87" "b");
  EXPECT_TRUE(pane.Preedit().isEmpty());
  EXPECT_EQ(pane.View().CaretPos(), (TextPos{0, 3}));
}

TEST_F(EditingWidgetTest, DefaultKeysRunTheEditingCommands) {
  EditorWidget& pane = OpenFocused("abc\ndef\n", "keys.txt");
  CMyEditView& v = pane.View();
  v.SetCaretPos({0, 1});
  QTest::keyClick(&pane, Qt::Key_Delete);
  EXPECT_EQ(Line(pane, 0), "ac");
  QTest::keyClick(&pane, Qt::Key_Backspace);
  EXPECT_EQ(Line(pane, 0), "c");
  QTest::keyClick(&pane, Qt::Key_U, Qt::ControlModifier);  // upper case of the unit at the caret
  EXPECT_EQ(Line(pane, 0), "C");
  QTest::keyClick(&pane, Qt::Key_Down, Qt::AltModifier | Qt::ShiftModifier);  // the line moves down
  EXPECT_EQ(Line(pane, 1), "C");
  QTest::keyClick(&pane, Qt::Key_Insert);
  EXPECT_FALSE(InsertMode());
  EXPECT_GT(pane.CaretRect().width(), 2);  // as wide as the unit under it
  QTest::keyClick(&pane, Qt::Key_Insert);
  QApplication::processEvents();
  QTest::keyClick(&pane, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Line(pane, 0), "C");
}

}  // namespace
}  // namespace kastrell
