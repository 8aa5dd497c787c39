// Panes over documents of the shipped types: the shipped syntax files, and
// small auto-completion files of the test's own in the user's syntax folder.
#pragma once
#include <string_view>

#include "app/Directories.h"
#include "lang/FileTypes.h"
#include "support/TempDir.h"
#include "view/AutoCompletion.h"
#include "view/MarkedText.h"
#include "view/ViewTestSupport.h"

namespace kastrell::test {

// Fixture for panes over documents of the shipped file types. Syntax files are read from the
// source tree, and completion files from a temporary user folder that the constructor fills. The
// destructor releases the document's type and rebuilds an empty type table, so no later test sees
// these types.
class TypedViewTest : public ViewTest {
 protected:
  TypedViewTest() {
    AppDirectories().syntax = dir.Path();
    AppDirectories().shippedSyntax = KASTRELL_SOURCE_DATA_DIR;
    // In each completion file, a "#T=" line starts an entry and the lines after it are that
    // entry's text, which may hold a "^!" marker.
    dir.Write("cpp.acp", "#T=if\nif (^!) {\n}\n#T=include\ninclude <^!>\n#T=ret\nreturn;\n");
    dir.Write("java.acp", "#T=fn\r\nfunction ^!() {\r\n}\r\n");
    dir.Write("php.acp", "#T=fn\r\nphp_function(^!)\r\n");
    LoadFileTypes();
    // Points the PHP type at the php.acp written above.
    AppFileTypes().types[kTypePhp].completionFile = u"php.acp";
  }
  ~TypedViewTest() override {
    ReleaseFileType(session.Doc());
    AppDirectories().syntax.clear();
    AppDirectories().shippedSyntax.clear();
    AppFileTypes() = FileTypeTable();
    ReadFileTypes(AppFileTypes(), nullptr, nullptr);
  }
  // Lays out the marked text, applies the type, then sets auto-indent and blanks-for-tabs on top
  // of it. It tells the session the type changed and recomputes highlighting before adding the
  // pane, so the pane starts with current colours.
  CMyEditView& Start(int type, std::u16string_view marked, bool autoIndent = false) {
    const Marked m = Parse(marked);
    SetText(m.lines);
    ApplyFileType(session.Doc(), type);
    session.Doc().typeValues.autoIndent = autoIndent;
    session.Doc().typeValues.insertSpace = true;
    session.TypeApplied(&AppFileTypes(), options, false);
    session.Highlight().Recompute();
    CMyEditView& v = AddView();
    v.SetCompletion(&AppAutoCompletion());
    v.SetCaretPos(m.caret);
    return v;
  }
  // Sends each UTF-16 unit on its own, as typed keys.
  void Type(CMyEditView& v, std::u16string_view keys) {
    for (char16_t u : keys) v.OnChar(u);
  }
  TempDir dir;
};

}  // namespace kastrell::test
