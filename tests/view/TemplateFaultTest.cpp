// Template insertion when memory runs out: the n-th allocation fails, for
// n = 1, 2, … until the insertion no longer reaches the failure. Each run
// leaves the text as it was or fully inserted, with at most one message (out
// of memory, also where the command's caller reports a shortage that
// escaped), and one Undo takes a full insertion back. Its own program,
// because it replaces the global operator new.
#include <gtest/gtest.h>

#include "platform/Memory.h"
#include "platform/PlatformInteraction.h"
#include "platform/StringIds.h"
#include "platform/Utf.h"
#include "text/FileErrors.h"
#include "view/EditCommands.h"
#include "view/MarkedText.h"
#include "view/ViewTestSupport.h"

namespace kastrell::test {
namespace {

TEST_F(ViewTest, TemplateInsertionChangesAllOrNothingWhenMemoryRunsOut) {
  struct Case {
    const char* name;
    bool spaces;  // tabs become blanks while the text is built
  };
  for (const Case& c : {Case{"plain", false}, Case{"tab-aware", true}}) {
    SCOPED_TRACE(c.name);
    values.insertSpace = c.spaces;
    ApplyValues();
    session.Doc().typeValues = values;
    SetText({u"\tone", u"two words", u"three"});
    CMyEditView& v = AddView();
    const std::u16string before = PlainText(session);
    // Wrapping a selection of two lines: the tail and the head are two steps.
    auto run = [&] {
      session.Doc().Sel().SetStream(TextPos{0, 1}, TextPos{1, 3});
      v.InsertTemplate(u"<ul>\r\n\t<li>^!</li>\t\r\n</ul>", nullptr, 0, false);
    };
    run();
    const std::u16string after = PlainText(session);
    ASSERT_NE(after, before);
    ASSERT_TRUE(v.OnCommand(cmd::kUndo));
    ASSERT_EQ(PlainText(session), before);
    session.Doc().Edits().ResetHistory();
    long n = 1;
    for (; n < 5000; ++n) {
      SCOPED_TRACE(n);
      testing_hooks::FailNthAllocation(n);
      // As the dispatcher runs a command: a shortage that escapes is reported.
      ReportingShortage(UserInteraction(), [&] {
        run();
        return true;
      });
      const bool fired = testing_hooks::AllocationFailed();
      testing_hooks::FailNthAllocation(0);
      const std::u16string now = PlainText(session);
      const bool ok = now == after;
      EXPECT_TRUE(ok || now == before) << Utf16ToUtf8(now);
      EXPECT_EQ(session.Doc().IsModified(), ok);
      // One message at most; after a full insertion only when the shortage
      // came while the caret and selection were being put in place.
      EXPECT_LE(hp.boxes.Shown().size(), 1u);
      for (const MessageRequest& box : hp.boxes.Shown()) EXPECT_EQ(box.id, ids::kOutOfMemory);
      hp.boxes.Clear();
      if (ok) {
        EXPECT_TRUE(v.OnCommand(cmd::kUndo));
        EXPECT_EQ(PlainText(session), before);
      }
      session.Doc().Edits().ResetHistory();
      session.Doc().Edits().SetModified(false);
      if (::testing::Test::HasFailure() || !fired) break;
    }
    EXPECT_GT(n, 5);
    views.clear();
    hosts.clear();
  }
}

}  // namespace
}  // namespace kastrell::test
