// Costs of the editor view: re-wrapping a long document after a width
// change, painting a screen at the end of one 10 MB line (wrap off and on),
// and paging and jumping in a long document. Painting goes to a canvas that
// draws nothing, so the figures are the view's own work (laying out, chunking,
// colouring); the Qt canvas has its own benchmark.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/GlobalOptions.h"
#include "platform/headless/FixedFontMeasurer.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/headless/RecordingWindowHost.h"
#include "view/CMyEditView.h"
#include "view/DocumentSession.h"
#include "view/FontMetrics.h"

namespace kastrell {
namespace {

HeadlessPlatform* g_platform = new HeadlessPlatform;
FixedFontMeasurer g_font(8, 16);

class NullCanvas final : public Canvas {
 public:
  void FillRect(const PixelRect&, Colour) override {}
  void DrawUnits(std::int32_t, const char16_t* units, const std::int32_t*, std::int32_t count, Colour, CanvasFont,
                 const PixelRect&) override {
    drawn += count;
    benchmark::DoNotOptimize(units);
  }
  void DrawLine(std::int32_t, std::int32_t, std::int32_t, std::int32_t, Colour) override {}
  void DrawRectangle(const PixelRect&, Colour, Colour) override {}
  void InvertRect(const PixelRect&) override {}
  std::int64_t drawn = 0;
};

struct Setup {
  Setup(std::vector<std::u16string> lines, bool wrap) {
    AppEditorFont().Apply(g_font, 0);
    TextBuffer& b = session.Doc().Buffer();
    b.SetLineCount(0);
    for (const std::u16string& l : lines) b.AppendLine(MakeLineRecord(l.data(), std::int32_t(l.size())));
    DocumentTypeValues v;
    v.wordWrap = wrap;
    session.Layout().ApplyTypeValues(v, true, false);
    view = std::make_unique<CMyEditView>(session, host, options);
    view->OnSize(host.ClientWidth(), host.ClientHeight());
    view->OnInitialUpdate();
    session.SetWordWrap(wrap);
  }
  GlobalOptions options;
  DocumentSession session;
  RecordingWindowHost host{1200, 800};
  std::unique_ptr<CMyEditView> view;
};

std::vector<std::u16string> CodeLines(std::int32_t n) {
  std::vector<std::u16string> lines;
  lines.reserve(std::size_t(n));
  for (std::int32_t i = 0; i < n; ++i)
    lines.push_back(i % 5 == 0 ? u"" : u"    int value = compute(alpha, beta) + other_function_name(gamma, delta);");
  return lines;
}

void BM_RewrapMillionLines(benchmark::State& state) {
  Setup s(CodeLines(1'000'000), true);
  std::int64_t width = 400;
  for (auto _ : state) {
    width = width == 400 ? 600 : 400;
    s.session.Layout().SetWrapWidth(width, false);
  }
  state.counters["rows"] = double(s.session.Layout().RowCount());
}
BENCHMARK(BM_RewrapMillionLines)->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_PaintEndOfTenMegabyteLine(benchmark::State& state) {
  std::u16string line;
  line.reserve(10'000'000);
  while (line.size() < 10'000'000) line += u"lorem ipsum dolor sit amet, consectetur adipiscing ";
  Setup s({line}, state.range(0) != 0);
  s.view->MoveCaret(cmd::kDocEnd);
  NullCanvas canvas;
  const PixelRect all{0, 0, s.host.ClientWidth(), s.host.ClientHeight()};
  for (auto _ : state) s.view->OnPaint(canvas, all);
  state.counters["units/frame"] = double(canvas.drawn) / double(state.iterations());
}
BENCHMARK(BM_PaintEndOfTenMegabyteLine)->Arg(0)->Arg(1)->ArgNames({"wrap"})->Unit(benchmark::kMillisecond);

// One frame after a page down, and after alternating document start and end.
void BM_PageAndJump(benchmark::State& state) {
  Setup s(CodeLines(5'500'000), state.range(1) != 0);
  NullCanvas canvas;
  const PixelRect all{0, 0, s.host.ClientWidth(), s.host.ClientHeight()};
  bool end = false;
  for (auto _ : state) {
    if (state.range(0) == 0) {
      s.view->MoveCaret(cmd::kPageDown);
    } else {
      end = !end;
      s.view->MoveCaret(end ? cmd::kDocEnd : cmd::kDocStart);
    }
    s.view->OnPaint(canvas, all);
  }
}
BENCHMARK(BM_PageAndJump)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1})->ArgNames({"jump", "wrap"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kastrell

BENCHMARK_MAIN();
