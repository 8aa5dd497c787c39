// Keystroke playback against vim: the recording {find "key", type "K", Home,
// type "#"} repeated 100,000 times over a 100,000-line file in which every
// line holds "key" once, in a headless view; vim -u NONE -es applies the
// same macro (/key, 3sK, I#, in register q) to every line with
// ":%normal! 0@q" on the same file in the same run. Both results must be
// equal. Prints the best and median of five runs of each and the ratio.
//   recording_bench [LINES]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/GlobalOptions.h"
#include "app/RecordingPlayer.h"
#include "platform/Utf.h"
#include "platform/headless/FixedFontMeasurer.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/headless/RecordingWindowHost.h"
#include "search/FindReplace.h"
#include "view/CMyEditView.h"
#include "view/DocumentSession.h"
#include "view/FontMetrics.h"

using namespace kastrell;

namespace {

// Compares the playback of a recorded macro with vim making the same edit. Play fills a fresh
// DocumentSession with the text, opens a headless view on it, and replays a four-step recording
// once per line through ViewTarget. ViewTarget forwards typing and commands to the view and runs
// searches through a FindReplace bound to shared SearchSettings. main writes the same text to a
// temporary file for vim in each of five runs and times both sides. It then compares the last
// result of each and prints the best times, the medians and their ratios.
double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Playback into one pane, its searches run as the main window runs them.
class ViewTarget final : public PlaybackTarget {
 public:
  // settings_ is declared before core_, so core_ is built with the reference already bound.
  // Replace, repeat and find-word report failure, and autocomplete does nothing.
  ViewTarget(CMyEditView& view, SearchSettings& settings) : view_(view), settings_(settings) {}
  void Type(std::u16string_view text) override { view_.TypeText(text, {}); }
  void Command(CommandId id) override { view_.OnCommand(id); }
  bool Find(const SearchRecord& r) override {
    settings_.findText = r.settings.findText;
    settings_.matchCase = r.settings.matchCase;
    settings_.SetRegex(r.settings.regex);
    settings_.wrap = r.settings.wrap;
    TextPos caret = view_.CaretPos();
    // The caret is passed as a copy that the search updates; writing it back moves the view to
    // where the search stopped.
    const SearchReport report = core_.FindFromDialog(view_.Doc(), caret, r.direction);
    view_.SetCaretPos(caret);
    return report.outcome == SearchOutcome::Found;
  }
  bool ReplaceAll(const SearchRecord&) override { return false; }
  bool RepeatSearch(SearchDirection) override { return false; }
  bool FindWord(SearchDirection) override { return false; }
  void AutoComplete() override {}

 private:
  CMyEditView& view_;
  SearchSettings& settings_;
  SearchHooks hooks_;
  FindReplace core_{settings_, hooks_};
};

// Line i reads "i a line with a key in it" and ends in LF; for n = 2 that is two lines numbered 0
// and 1.
std::string Lines(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += std::to_string(i) + " a line with a key in it\n";
  return text;
}

// One playback run over the text; the result with LF line ends.
std::string Play(const std::string& text, int times, double& seconds) {
  DocumentSession session;
  TextBuffer& b = session.Doc().Buffer();
  b.SetLineCount(0);
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const std::u16string u = Utf8ToUtf16(line);
    b.AppendLine(MakeLineRecord(u.data(), std::int32_t(u.size())));
  }
  // The empty last line stands for the text's final newline; the output loop skips it and puts LF
  // after every other line, so the result matches the file vim writes.
  b.AppendLine(MakeLineRecord(u"", 0));
  session.Layout().ApplyTypeValues(DocumentTypeValues{}, true, false);
  session.Layout().RebuildRows();
  GlobalOptions options;
  RecordingWindowHost host{1200, 800};
  CMyEditView view(session, host, options);
  view.OnSize(host.ClientWidth(), host.ClientHeight());
  view.OnInitialUpdate();
  SearchSettings settings;
  settings.findText = u"key";
  settings.wrap = false;
  // A downward find of "key" without wrap, typing K, command 32961, then typing #, matching vim's
  // /key, 3sK, I#.
  const Recording recording = {{std::int32_t(kCmdFind), FindRecordParameter(settings, SearchDirection::Down)},
                               {0, u"K"},
                               {32961, u""},
                               {0, u"#"}};
  ViewTarget target(view, settings);
  const double t0 = Now();
  // times is the line count, so there is one repetition per line, just as vim applies the macro
  // once to each line.
  const PlaybackEnd end = RepeatRecording(recording, target, times);
  seconds = Now() - t0;
  // An early end is only reported; the comparison of results in main still decides success.
  if (end != PlaybackEnd::Done) std::fprintf(stderr, "the playback ended early\n");
  std::string out;
  for (std::int32_t i = 0; i + 1 < b.LineCount(); ++i) out += Utf16ToUtf8(b.LineView(i)) + "\n";
  return out;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The upper middle element of the sorted copy; for five runs, the third fastest.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int lines = argc > 1 ? std::atoi(argv[1]) : 100'000;
  FixedFontMeasurer font(8, 16);
  AppEditorFont().Apply(font, 0);
  HeadlessPlatform headless;
  char dir[] = "/tmp/kastrell-recording-XXXXXX";
  // mkdtemp replaces the X's in place, so dir names the new directory afterwards.
  if (!mkdtemp(dir)) return 1;
  const std::string text = Lines(lines), file = std::string(dir) + "/lines.txt";
  // -u NONE and -i NONE skip the vimrc and viminfo, -es runs vim silently in Ex mode, and stdin
  // comes from /dev/null.
  const std::string vim = "vim -u NONE -i NONE -es -c 'let @q=\"/key\\r3sK\\<Esc>I#\\<Esc>\"' -c '%normal! 0@q' "
                          "-c 'wq' " + file + " < /dev/null";
  std::vector<double> ours, theirs;
  std::string ourResult, vimResult;
  for (int run = 0; run < 5; ++run) {
    double s = 0;
    ourResult = Play(text, lines, s);
    ours.push_back(s);
    // The file is rewritten from text on every run, because vim's wq edits it in place.
    std::ofstream(file, std::ios::binary) << text;
    const double t0 = Now();
    const int rc = std::system(vim.c_str());
    theirs.push_back(Now() - t0);
    if (rc != 0) std::fprintf(stderr, "vim exited with %d\n", rc);
    vimResult = ReadAll(file);
  }
  std::remove(file.c_str());
  ::rmdir(dir);
  // Only the fifth run's results are compared; a mismatch exits with 1 before any timing is
  // printed.
  if (ourResult != vimResult) {
    std::fprintf(stderr, "the results differ: ours starts \"%.60s\", vim's \"%.60s\"\n", ourResult.c_str(),
                 vimResult.c_str());
    return 1;
  }
  const double ob = *std::min_element(ours.begin(), ours.end()), vb = *std::min_element(theirs.begin(), theirs.end());
  std::printf("%d repetitions over %d lines, equal results\n", lines, lines);
  std::printf("kastrell playback: best %.3f s, median %.3f s\n", ob, Median(ours));
  std::printf("vim :%%normal! 0@q: best %.3f s, median %.3f s\n", vb, Median(theirs));
  // Each ratio is vim's time over ours, so a value above 1 means the playback was faster; 2.0 s
  // against 0.5 s prints 4.00x.
  std::printf("kastrell faster by %.2fx (best), %.2fx (median)\n", vb / ob, Median(theirs) / Median(ours));
  return 0;
}
