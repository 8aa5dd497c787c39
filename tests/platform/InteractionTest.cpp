// The ways an operation talks to the user: the batch answer given with
// Shift, fixed answers for work that must not ask, and questions a worker
// thread posts to the interface thread and waits for.
#include "platform/Interaction.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/AnswerPolicy.h"
#include "platform/PlatformInteraction.h"
#include "platform/PolicyInteraction.h"
#include "platform/PostingInteraction.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "platform/headless/HeadlessEventLoop.h"
#include "platform/headless/ManualClock.h"
#include "support/PlatformTest.h"

namespace kastrell {
namespace {

using namespace std::chrono_literals;

MessageRequest Question(unsigned id, Buttons buttons = Buttons::YesNoCancel) {
  return MessageRequest{id, "question " + std::to_string(id), buttons, Icon::Question, {}, {}};
}

// The user at the interface thread, as the posting interaction reaches it:
// records what reaches it and on which thread, and gives a fixed answer.
class RecordingUser final : public Interaction {
 public:
  MessageResult answer{Answer::Yes, false};
  std::vector<unsigned> shown;
  std::vector<std::string> texts;
  std::vector<int> progress;
  int progressDone = 0;
  std::vector<std::thread::id> threads;

  MessageResult Show(const MessageRequest& request) override {
    Seen();
    shown.push_back(request.id);
    return answer;
  }
  void Beep(BeepKind) override { Seen(); }
  void StatusText(const std::string& text) override {
    Seen();
    texts.push_back(text);
  }
  void Progress(const std::string&, int percent) override {
    Seen();
    progress.push_back(percent);
  }
  void ProgressDone() override {
    Seen();
    ++progressDone;
  }
  void UnexpectedError(std::string_view text) override {
    Seen();
    texts.emplace_back(text);
  }

 private:
  void Seen() { threads.push_back(std::this_thread::get_id()); }
};

TEST(AnswerPolicyTest, ByMessageThenByButtonsThenTheCancellingButton) {
  AnswerPolicy policy;
  policy.SetAnswer(Buttons::YesNo, Answer::Yes);
  policy.AddAnswer(ids::kInvalidLineBreaksQuestion, Answer::No);
  policy.AddAnswer(ids::kInvalidLineBreaksQuestion, Answer::Yes);  // the later one holds
  struct Row {
    const char* name;
    MessageRequest request;
    Answer expected;
  };
  const std::vector<Row> rows = {
      {"by number, whatever the buttons", Question(ids::kInvalidLineBreaksQuestion), Answer::Yes},
      {"by button set", Question(ids::kDeleteFileQuestion, Buttons::YesNo), Answer::Yes},
      {"no rule: the cancelling button", Question(ids::kDeleteFileQuestion, Buttons::YesNoCancel), Answer::Cancel},
      {"no rule, Ok only", Question(ids::kFileTooLarge, Buttons::Ok), Answer::Ok},
  };
  for (const Row& r : rows) EXPECT_EQ(policy.AnswerFor(r.request), r.expected) << r.name;
}

// Work that must not ask: every box gets the policy's answer, without
// Shift, and the report lists them in order, internal errors included.
TEST(PolicyInteractionTest, AnswersByPolicyAndReportsEveryBox) {
  PolicyInteraction skip;  // no rules: skip what needs a decision
  skip.Policy().AddAnswer(ids::kLowMemoryQuestion, Answer::Yes);
  EXPECT_EQ(skip.Show(Question(ids::kCharactersMayBeLostQuestion)).answer, Answer::Cancel);
  const MessageResult yes = skip.Show(Question(ids::kLowMemoryQuestion, Buttons::YesNo));
  EXPECT_EQ(yes.answer, Answer::Yes);
  EXPECT_FALSE(yes.shift);
  skip.UnexpectedError("inconsistent");
  skip.StatusText("ignored");
  skip.Progress("ignored", 50);

  const std::vector<PolicyInteraction::Entry> report = skip.Report();
  ASSERT_EQ(report.size(), 3u);
  EXPECT_EQ(report[0].request.id, ids::kCharactersMayBeLostQuestion);
  EXPECT_EQ(report[0].answer, Answer::Cancel);
  EXPECT_EQ(report[1].request.id, ids::kLowMemoryQuestion);
  EXPECT_EQ(report[1].answer, Answer::Yes);
  EXPECT_EQ(report[2].request.id, 0u);
  EXPECT_EQ(report[2].request.text, "inconsistent");
}

// One policy shared by the threads of a batch: every box is in the report.
TEST(PolicyInteractionTest, ThreadsShareOnePolicy) {
  PolicyInteraction skip;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 100; ++i) skip.Show(Question(ids::kCharactersMayBeLostQuestion));
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(skip.Report().size(), 400u);
}

class InteractionTest : public test::PlatformTest {};

// With a batch the question carries the note about Shift, an answer given
// with Shift answers the rest of the batch unasked, and one without Shift is
// not remembered; without a batch the question is plain.
TEST_F(InteractionTest, ShiftAnswersTheRestOfTheBatch) {
  const std::string hint(LoadString(ids::kShiftRepeatsAnswerHint));
  Interaction& user = UserInteraction();
  BatchAnswer batch;
  hp.boxes.Expect({ids::kInvalidLineBreaksQuestion, Answer::No, false, {}, {}, hint});
  EXPECT_EQ(user.Ask(Question(ids::kInvalidLineBreaksQuestion), &batch).answer, Answer::No);
  EXPECT_FALSE(batch.Get());
  hp.boxes.Expect({ids::kInvalidLineBreaksQuestion, Answer::Yes, true, {}, {}, hint});
  EXPECT_EQ(user.Ask(Question(ids::kInvalidLineBreaksQuestion), &batch).answer, Answer::Yes);
  EXPECT_EQ(user.Ask(Question(ids::kInvalidLineBreaksQuestion), &batch).answer, Answer::Yes);
  EXPECT_EQ(batch.Get(), Answer::Yes);
  EXPECT_EQ(hp.boxes.Shown().size(), 2u) << "the remembered answer is given unasked";

  hp.boxes.Expect(ids::kInvalidLineBreaksQuestion, Answer::Cancel, true);
  EXPECT_EQ(user.Ask(Question(ids::kInvalidLineBreaksQuestion), nullptr).answer, Answer::Cancel);
  EXPECT_EQ(hp.boxes.Shown().back().text.find(hint), std::string::npos);
}

class PostingInteractionTest : public ::testing::Test {
 protected:
  // Runs the loop until the worker's result is ready.
  template <typename T>
  T Serve(std::future<T>& result) {
    while (result.wait_for(0ms) != std::future_status::ready) {
      loop.WaitForPost(10);
      loop.RunPending();
    }
    return result.get();
  }

  ManualClock clock;
  HeadlessEventLoop loop{clock};
  RecordingUser user;
};

TEST_F(PostingInteractionTest, OnTheInterfaceThreadItAsksAtOnce) {
  PostingInteraction posting(loop, user);
  EXPECT_EQ(posting.Show(Question(ids::kDeleteFileQuestion)).answer, Answer::Yes);
  posting.Progress("p", 10);
  posting.StatusText("s");
  EXPECT_EQ(loop.PostedCount(), 0u);
  EXPECT_EQ(user.shown, std::vector<unsigned>{ids::kDeleteFileQuestion});
  EXPECT_EQ(user.progress, std::vector<int>{10});
}

// A worker's question is shown by the user on the interface thread, and the
// worker goes on with the answer, Shift included.
TEST_F(PostingInteractionTest, AWorkersQuestionIsAnsweredOnTheInterfaceThread) {
  PostingInteraction posting(loop, user);
  user.answer = MessageResult{Answer::No, true};
  BatchAnswer batch;
  auto asked = std::async(std::launch::async, [&] {
    std::vector<Answer> answers;
    for (int i = 0; i < 3; ++i) answers.push_back(posting.Ask(Question(ids::kCharactersMayBeLostQuestion), &batch).answer);
    posting.StatusText("done");
    return answers;
  });
  EXPECT_EQ(Serve(asked), (std::vector<Answer>{Answer::No, Answer::No, Answer::No}));
  loop.RunPending();
  EXPECT_EQ(user.shown.size(), 1u) << "the Shift answer holds for the rest of the batch";
  EXPECT_EQ(user.texts, std::vector<std::string>{"done"});
  for (std::thread::id id : user.threads) EXPECT_EQ(id, std::this_thread::get_id());
}

// Cancel of the operation ends a wait with the cancelling button; the box,
// still on its way, is not shown afterwards; a later question is not posted.
TEST_F(PostingInteractionTest, CancelEndsTheWait) {
  std::atomic<bool> cancel{false};
  PostingInteraction posting(loop, user, &cancel);
  auto asked = std::async(std::launch::async, [&] { return posting.Show(Question(ids::kDeleteFileQuestion)); });
  ASSERT_TRUE(loop.WaitForPost());
  cancel = true;
  EXPECT_EQ(asked.get().answer, Answer::Cancel);
  loop.RunPending();
  EXPECT_TRUE(user.shown.empty());

  auto later = std::async(std::launch::async, [&] { return posting.Show(Question(ids::kDeleteFileQuestion, Buttons::YesNo)); });
  EXPECT_EQ(later.get().answer, Answer::No);
  EXPECT_EQ(loop.PostedCount(), 0u);
}

// The end of the program destroys the posted box unrun: the worker is not
// left waiting.
TEST_F(PostingInteractionTest, TheEndOfTheLoopEndsTheWait) {
  PostingInteraction posting(loop, user);
  auto asked = std::async(std::launch::async, [&] { return posting.Show(Question(ids::kDeleteFileQuestion)); });
  ASSERT_TRUE(loop.WaitForPost());
  loop.DropPosted();
  EXPECT_EQ(asked.get().answer, Answer::Cancel);
  EXPECT_TRUE(user.shown.empty());
}

// A fast worker has at most one progress update on its way, which shows the
// newest value; an update of a step that has ended is not shown.
TEST_F(PostingInteractionTest, ProgressIsCoalesced) {
  PostingInteraction posting(loop, user);
  std::thread([&] {
    for (int p = 0; p <= 100; ++p) posting.Progress("loading", p);
  }).join();
  EXPECT_EQ(loop.PostedCount(), 1u);
  loop.RunPending();
  EXPECT_EQ(user.progress, std::vector<int>{100});

  std::thread([&] {
    posting.Progress("loading", 30);
    posting.ProgressDone();
    posting.Progress("saving", 5);
  }).join();
  loop.RunPending();
  EXPECT_EQ(user.progress, (std::vector<int>{100, 5}));
  EXPECT_EQ(user.progressDone, 1);
}

}  // namespace
}  // namespace kastrell
