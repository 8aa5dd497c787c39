// Costs of folding a large source file: switching folding on (every header
// found), collapse all and expand all, and the one-level commands, on a
// C file of 1,000,000 lines of nested blocks, with and without word wrap.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "platform/headless/HeadlessPlatform.h"
#include "text/CMyEditDoc.h"
#include "text/EditTestUtil.h"

namespace kastrell {
namespace {

HeadlessPlatform* g_platform = new HeadlessPlatform;
test::FixedWrapHooks g_wrap(80);

// Functions of 10 to 40 lines: a comment, the signature, a body of
// statements with nested if/for blocks two and three levels deep, blank
// lines between groups, and the closing brace.
void AppendCFile(TextBuffer& b, std::int32_t lines) {
  static const char16_t* kStatements[] = {
      u"result = compute(value, 42);", u"total += table[i] * scale;", u"memset(&state, 0, sizeof state);",
      u"struct node *next = head->next;", u"fprintf(stderr, \"%s: %d dropped\\n\", name, n);",
  };
  std::uint32_t seed = 12345;
  auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  auto add = [&](std::int32_t depth, std::u16string_view text) {
    std::u16string line(std::size_t(depth) * 4, u' ');
    line += text;
    if (text.empty()) line.clear();
    b.AppendLine(MakeLineRecord(line.data(), std::int32_t(line.size())));
  };
  b.SetLineCount(0);
  for (std::int32_t fn = 0; b.LineCount() < lines; ++fn) {
    add(0, u"/* parse one record of the input */");
    add(0, u"static int parse_" + std::u16string(1, char16_t(u'a' + fn % 26)) + u"(const char *buf, size_t len)");
    add(0, u"{");
    for (std::uint32_t group = 1 + next() % 4; group > 0; --group) {
      add(1, kStatements[next() % 5]);
      if (next() % 2) {
        add(1, u"if (count > limit && !(flags & FLAG_QUIET)) {");
        for (std::uint32_t k = 1 + next() % 4; k > 0; --k) add(2, kStatements[next() % 5]);
        if (next() % 2) {
          add(2, u"for (i = 0; i < n; i++)");
          add(3, kStatements[next() % 5]);
        }
        add(1, u"}");
      }
      add(1, u"");
    }
    add(1, u"return status == OK ? 0 : -1;");
    add(0, u"}");
    add(0, u"");
  }
}

// One document per layout (0 none, 1 word wrap at 80 units), with folding on.
CMyEditDoc& Document(std::int64_t layout) {
  static std::map<std::int64_t, std::unique_ptr<CMyEditDoc>> docs;
  auto& doc = docs[layout];
  if (!doc) {
    docs.clear();  // one large document at a time
    auto fresh = std::make_unique<CMyEditDoc>();
    TextBuffer& b = fresh->Buffer();
    AppendCFile(b, 1'000'000);
    fresh->Watchers().Add(&g_wrap, WatchOrder::Layout);
    if (layout == 1) {
      b.SetWordWrap(true);
      test::LayOut(b);
    }
    fresh->Folds().SetActive(true);
    docs[layout] = std::move(fresh);
  }
  return *docs[layout];
}

void BM_FoldingOn(benchmark::State& state) {
  CMyEditDoc& doc = Document(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    doc.Folds().SetActive(false);
    state.ResumeTiming();
    doc.Folds().SetActive(true);
  }
  state.counters["lines"] = double(doc.Buffer().LineCount());
}
BENCHMARK(BM_FoldingOn)->ArgNames({"wrap"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// range(1): 0 times collapse all (from all expanded), 1 expand all (from all collapsed).
void BM_CollapseExpandAll(benchmark::State& state) {
  CMyEditDoc& doc = Document(state.range(0));
  Folding& folds = doc.Folds();
  const bool expand = state.range(1) != 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (expand) folds.CollapseAll();
    else folds.ExpandAll();
    state.ResumeTiming();
    if (!(expand ? folds.ExpandAll() : folds.CollapseAll())) state.SkipWithError("nothing changed");
  }
  state.counters["rows"] = double(doc.Buffer().Rows().Size());
}
BENCHMARK(BM_CollapseExpandAll)
    ->ArgNames({"wrap", "expand"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// Collapse one level from the top (which goes down to the deepest blocks),
// then expand one level back.
void BM_OneLevel(benchmark::State& state) {
  CMyEditDoc& doc = Document(0);
  Folding& folds = doc.Folds();
  for (auto _ : state) {
    state.PauseTiming();
    folds.ExpandAll();
    state.ResumeTiming();
    folds.CollapseOneLevel();
    folds.ExpandOneLevel();
  }
}
BENCHMARK(BM_OneLevel)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kastrell
BENCHMARK_MAIN();
