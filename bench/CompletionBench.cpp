// The cost of auto-completion per keystroke: a space typed at the end of a
// 1,000,000-line C file and at the end of one 10 MB line, timing only the
// completion of the word before it (the scan state at the word, the word,
// the table and keyword lookups). The large file is timed once on the first
// keystroke after opening, while the background scan has not reached its
// end, and then once that scan has passed it.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/Directories.h"
#include "app/GlobalOptions.h"
#include "lang/FileTypes.h"
#include "platform/headless/FixedFontMeasurer.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/headless/RecordingWindowHost.h"
#include "SourceLines.h"
#include "view/AutoCompletion.h"
#include "view/CMyEditView.h"
#include "view/DocumentSession.h"
#include "view/FontMetrics.h"

namespace kastrell {
namespace {

HeadlessPlatform* g_platform = new HeadlessPlatform;
FixedFontMeasurer g_font(8, 16);

// A C document of the given lines with the shipped syntax and auto-completion
// file, shown in a pane.
struct Setup {
  explicit Setup(std::vector<std::u16string> lines) {
    // The word and the space are in the text already (an edit would carry
    // the scan to the end); each timed step completes them.
    lines.back() += u" zork ";
    AppEditorFont().Apply(g_font, 0);
    AppDirectories().shippedSyntax = KASTRELL_SOURCE_DATA_DIR;
    if (AppFileTypes().types[kTypeCpp].completion.refCount == 0) LoadFileTypes();
    TextBuffer& b = session.Doc().Buffer();
    b.SetLineCount(0);
    for (const std::u16string& l : lines) b.AppendLine(MakeLineRecord(l.data(), std::int32_t(l.size())));
    ApplyFileType(session.Doc(), kTypeCpp);
    session.TypeApplied(&AppFileTypes(), options, false);
    view = std::make_unique<CMyEditView>(session, host, options);
    view->OnSize(host.ClientWidth(), host.ClientHeight());
    view->OnInitialUpdate();
    view->SetCaretPos(TextPos{b.LineCount() - 1, b.LineLength(b.LineCount() - 1)});
  }
  ~Setup() { ReleaseFileType(session.Doc()); }
  void Complete() { benchmark::DoNotOptimize(CompleteWordAtCaret(*view, u' ')); }
  GlobalOptions options;
  DocumentSession session;
  RecordingWindowHost host{1200, 800};
  std::unique_ptr<CMyEditView> view;
};

std::vector<std::u16string> MillionCLines() {
  std::vector<std::u16string> lines;
  lines.reserve(1'000'000);
  std::uint32_t seed = 12345;
  for (int i = 0; i < 1'000'000; ++i) {
    const char* l = bench::NextSourceLine(seed);
    lines.emplace_back(l, l + std::char_traits<char>::length(l));
  }
  return lines;
}

void BM_FirstSpaceAfterOpeningMillionLines(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto s = std::make_unique<Setup>(MillionCLines());
    state.ResumeTiming();
    s->Complete();
    state.PauseTiming();
    s.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstSpaceAfterOpeningMillionLines)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SpaceAtEndOfMillionLinesScanned(benchmark::State& state) {
  Setup s(MillionCLines());
  s.session.Highlight().Recompute();
  for (auto _ : state) s.Complete();
}
BENCHMARK(BM_SpaceAtEndOfMillionLinesScanned)->Unit(benchmark::kMicrosecond);

void BM_SpaceAtEndOfTenMegabyteLine(benchmark::State& state) {
  std::u16string line;
  line.reserve(10'000'000);
  while (line.size() < 10'000'000) line += u"result = compute(value, 42); /* note */ x = \"str\"; ";
  Setup s({line});
  s.session.Highlight().Recompute();
  for (auto _ : state) s.Complete();
}
BENCHMARK(BM_SpaceAtEndOfTenMegabyteLine)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kastrell

BENCHMARK_MAIN();
