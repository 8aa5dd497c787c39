// Caret navigation on large texts, each move followed by the frame it shows:
//   navigation_bench FILE   Ctrl+End and Ctrl+Home in FILE (loaded as the
//                           editor loads it) with word wrap on, without and
//                           with folding (every fold of the file collapsed)
//   navigation_bench        the bracket jump across 100,000 lines of C
// Best of five moves, in milliseconds. Painting goes to a canvas that draws
// nothing, so the figures are the view's own work.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/GlobalOptions.h"
#include "lang/SyntaxDef.h"
#include "platform/Canvas.h"
#include "platform/headless/FixedFontMeasurer.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/headless/RecordingWindowHost.h"
#include "platform/posix/PosixPlatform.h"
#include "text/FileLoader.h"
#include "text/Folding.h"
#include "view/CMyEditView.h"
#include "view/DocumentSession.h"
#include "view/FontMetrics.h"

using namespace kastrell;

namespace {

// Times caret moves in a CMyEditView run without a window. Pane owns the window host, the options,
// a canvas that only counts drawn units, and a view bound to a DocumentSession that the caller
// fills and lays out first. Pane::Run issues one command and paints a full frame, timing both
// together; Pane::Best runs a reset command before each of five tries and keeps the fastest.
// DocumentEnds loads a real file, turns word wrap on, and times the document ends before and after
// collapsing every fold. BracketJump builds C text in memory, highlights it with the shipped
// cpp.stx, and times the bracket jump both ways.
double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Every drawing call is discarded; only DrawUnits leaves a trace, adding its unit count to drawn.
class NullCanvas final : public Canvas {
 public:
  void FillRect(const PixelRect&, Colour) override {}
  void DrawUnits(std::int32_t, const char16_t*, const std::int32_t*, std::int32_t count, Colour, CanvasFont,
                 const PixelRect&) override {
    drawn += count;
  }
  void DrawLine(std::int32_t, std::int32_t, std::int32_t, std::int32_t, Colour) override {}
  void DrawRectangle(const PixelRect&, Colour, Colour) override {}
  void InvertRect(const PixelRect&) override {}
  std::int64_t drawn = 0;
};

struct Pane {
  // view is declared last, so host and options already exist when it is made; it is sized to the
  // host's 1200 by 800 client area before its initial update, then given focus.
  explicit Pane(DocumentSession& s) : session(s) {
    view = std::make_unique<CMyEditView>(session, host, options);
    view->OnSize(host.ClientWidth(), host.ClientHeight());
    view->OnInitialUpdate();
    view->OnSetFocus();
  }
  // One command and the frame after it, in milliseconds.
  double Run(CommandId command) {
    const double t0 = Now();
    view->OnCommand(command);
    view->OnPaint(canvas, PixelRect{0, 0, host.ClientWidth(), host.ClientHeight()});
    return (Now() - t0) * 1000;
  }
  // The reset runs untimed before each try, so Best(kDocEnd, kDocStart) always measures a jump
  // from the start to the end, never a move that stays at the end.
  double Best(CommandId command, CommandId reset) {
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
      view->OnCommand(reset);
      best = std::min(best, Run(command));
    }
    return best;
  }
  DocumentSession& session;
  GlobalOptions options;
  RecordingWindowHost host{1200, 800};
  NullCanvas canvas;
  std::unique_ptr<CMyEditView> view;
};

int DocumentEnds(const std::string& path) {
  DocumentSession session;
  LoadEnvironment env;
  double t0 = Now();
  // Returns the exit code: 1 when the file cannot be loaded, else 0 after both pairs of timings
  // are printed.
  if (!LoadFile(session.Doc(), path, path, env)) {
    std::fprintf(stderr, "cannot load %s\n", path.c_str());
    return 1;
  }
  const double load = Now() - t0;
  DocumentTypeValues values;
  values.wordWrap = true;
  values.tabWidth = 4;
  session.Layout().ApplyTypeValues(values, true, false);
  Pane pane(session);
  t0 = Now();
  // The wrap time covers only this call, made after the pane exists; the row count printed next is
  // the result of wrapping.
  session.SetWordWrap(true);
  const double wrap = Now() - t0;
  const TextBuffer& b = session.Doc().Buffer();
  std::printf("%s: %d lines, loaded in %.2f s, wrapped into %lld rows in %.2f s\n", path.c_str(), b.LineCount(), load,
              (long long)session.Layout().RowCount(), wrap);
  std::printf("word wrap: Ctrl+End %.3f ms, Ctrl+Home %.3f ms\n", pane.Best(cmd::kDocEnd, cmd::kDocStart),
              pane.Best(cmd::kDocStart, cmd::kDocEnd));
  t0 = Now();
  // Folding is switched on and then every fold collapsed, each timed on its own; the moves that
  // follow run over the collapsed row count printed here.
  pane.view->OnCommand(kCmdFolding);
  const double on = Now() - t0;
  t0 = Now();
  pane.view->OnCommand(kCmdCollapseAll);
  const double collapse = Now() - t0;
  std::printf("folding on %.2f s, collapse all %.2f s: %lld rows\n", on, collapse,
              (long long)session.Layout().RowCount());
  std::printf("word wrap and folds: Ctrl+End %.3f ms, Ctrl+Home %.3f ms\n", pane.Best(cmd::kDocEnd, cmd::kDocStart),
              pane.Best(cmd::kDocStart, cmd::kDocEnd));
  return 0;
}

int BracketJump() {
  DocumentSession session;
  TextBuffer& b = session.Doc().Buffer();
  // The buffer is emptied first, so the text holds exactly kLines + 2 lines: the opening line,
  // kLines body lines and the closing brace.
  b.SetLineCount(0);
  auto append = [&](const std::u16string& l) { b.AppendLine(MakeLineRecord(l.data(), std::int32_t(l.size()))); };
  constexpr std::int32_t kLines = 100'000;
  append(u"int main(void) {");
  for (std::int32_t i = 0; i < kLines; ++i) {
    // In each group of four body lines, the first hides a } in a comment, the second one in a
    // string, and the other two hold balanced braces, so the jump must skip braces by their
    // highlight state.
    append(i % 4 == 0 ? u"    /* } a closing brace in a comment */"
                      : i % 4 == 1 ? u"    call(\"} in a string\", values[i], (a + b));"
                                   : u"    if (x) { y = f(z); }");
  }
  append(u"}");
  std::ifstream in(std::string(KASTRELL_SOURCE_DATA_DIR) + "/cpp.stx", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  SyntaxDef syntax;
  ParseSyntaxBytes(syntax, ss.str());
  syntax.refCount = 1;
  // Highlighting is recomputed in full here, before the pane is made, so the timed jumps do not
  // include it.
  session.Highlight().Configure(HighlightSyntaxes{&syntax});
  session.Highlight().Recompute();
  DocumentTypeValues values;
  session.Layout().ApplyTypeValues(values, true, false);
  session.Layout().RebuildRows();
  Pane pane(session);
  const TextPos open{0, 15}, close{kLines + 1, 0};
  double forward = 1e9, backward = 1e9;
  for (int i = 0; i < 5; ++i) {
    pane.view->SetCaretPos(open);
    forward = std::min(forward, pane.Run(cmd::kMatchBracket));
    // Each try checks that the caret reached the matching brace and exits with 1 otherwise, so a
    // wrong jump never yields a timing.
    if (pane.view->CaretPos() != close) {
      std::fprintf(stderr, "the jump from { did not reach the closing brace\n");
      return 1;
    }
    backward = std::min(backward, pane.Run(cmd::kMatchBracket));
    if (pane.view->CaretPos() != open) {
      std::fprintf(stderr, "the jump from } did not reach the opening brace\n");
      return 1;
    }
  }
  std::printf("bracket jump across %d lines (C, braces in comments and strings): forward %.2f ms, back %.2f ms\n",
              kLines, forward, backward);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Both benchmarks measure with a fixed 8 by 16 font applied as the editor font.
  FixedFontMeasurer font(8, 16);
  AppEditorFont().Apply(font, 0);
  if (argc > 1) {
    // Real code pages for the file, as the editor loads it.
    PosixPlatform posix;
    ScopedPlatform installed(posix.platform);
    return DocumentEnds(argv[1]);
  }
  // Without a file argument, the headless platform serves the in-memory bracket test.
  HeadlessPlatform headless;
  return BracketJump();
}
