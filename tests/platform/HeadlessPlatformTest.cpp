/*
 * Checks the headless platform and its scripted message boxes. A HeadlessPlatform becomes the
 * current platform while it lives and puts the previous one back when it is destroyed, so nested
 * instances stack. FakeMessageBoxes answers shown boxes from queued expectations in order,
 * checking number, buttons and a part the text must contain. It gathers a failure message for each
 * surprise, mismatch or unused expectation rather than failing at once. DefaultAnswer, the
 * cancelling button of a button set, is what a box answers when it does not match.
 */
#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "platform/headless/HeadlessPlatform.h"

namespace kastrell {
namespace {

TEST(HeadlessPlatform, InstallsItselfAndRestoresThePrevious) {
  HeadlessPlatform outer;
  {
    HeadlessPlatform inner;
    // Compared by address: the current platform points at the members of the instance now
    // installed.
    EXPECT_EQ(CurrentPlatform().boxes, &inner.boxes);
  }
  EXPECT_EQ(CurrentPlatform().boxes, &outer.boxes);
}

TEST(FakeMessageBoxes, PlaysScriptedAnswersInOrder) {
  FakeMessageBoxes boxes;
  boxes.Expect(101, Answer::Yes, true);
  boxes.Expect(ExpectedBox{102, Answer::No, false, Buttons::YesNoCancel, Icon::Question, "/a/file"});
  // The true queued with the first expectation comes back as shift; the second box matches because
  // its text contains "/a/file".
  MessageResult a = boxes.Show({101, "the first question", Buttons::YesNo, Icon::Question, {}, {}});
  MessageResult b = boxes.Show({102, "/a/file: the second question", Buttons::YesNoCancel, Icon::Question, {}, {}});
  EXPECT_EQ(a.answer, Answer::Yes);
  EXPECT_TRUE(a.shift);
  EXPECT_EQ(b.answer, Answer::No);
  EXPECT_TRUE(boxes.Failures().empty());
  EXPECT_EQ(boxes.Shown().size(), 2u);
}

TEST(FakeMessageBoxes, UnexpectedOrMismatchedBoxFailsAndCancels) {
  FakeMessageBoxes boxes;
  // With nothing queued, a box answers Cancel and records a failure.
  EXPECT_EQ(boxes.Show({1, "surprise", Buttons::YesNoCancel, Icon::Question, {}, {}}).answer, Answer::Cancel);
  struct Row {
    const char* name;
    ExpectedBox expected;
    MessageRequest shown;
  };
  const Row rows[] = {
      {"other buttons", {2, Answer::Yes, false, Buttons::YesNo, {}, {}}, {2, "text", Buttons::OkCancel, Icon::None, {}, {}}},
      {"other number, same text", {3, Answer::Yes, false, {}, {}, {}}, {4, "text", Buttons::YesNo, Icon::None, {}, {}}},
      {"text lacks the part", {5, Answer::Yes, false, {}, {}, "/b"}, {5, "/a", Buttons::YesNo, Icon::None, {}, {}}},
  };
  for (const Row& r : rows) {
    boxes.Expect(r.expected);
    // Each row's expectation is used up by its mismatched box, which answers DefaultAnswer of the
    // shown buttons.
    EXPECT_EQ(boxes.Show(r.shown).answer, DefaultAnswer(r.shown.buttons)) << r.name;
  }
  boxes.Expect(6, Answer::Ok);
  std::vector<std::string> failures = boxes.Failures();
  // One surprise, three mismatches and the unused expectation 6: five failures.
  ASSERT_EQ(failures.size(), 5u);
  EXPECT_EQ(failures[0], "unexpected message box 1 \"surprise\"");
  EXPECT_EQ(failures[3], "message box 5 \"/a\" does not match the expected 5 with \"/b\"");
  EXPECT_EQ(failures[4], "expected message box never shown: 6");
}

TEST(FakeMessageBoxes, RecordsBeeps) {
  FakeMessageBoxes boxes;
  boxes.Beep(BeepKind::Information);
  ASSERT_EQ(boxes.Beeps().size(), 1u);
  EXPECT_EQ(boxes.Beeps()[0], BeepKind::Information);
}

TEST(DefaultAnswer, IsTheCancellingButton) {
  EXPECT_EQ(DefaultAnswer(Buttons::Ok), Answer::Ok);
  EXPECT_EQ(DefaultAnswer(Buttons::YesNo), Answer::No);
  EXPECT_EQ(DefaultAnswer(Buttons::YesNoCancel), Answer::Cancel);
}

}  // namespace
}  // namespace kastrell
