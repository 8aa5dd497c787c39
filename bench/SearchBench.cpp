// Costs of searching and replacing in a large document: finding every match
// of a common word (plain and regular expression), Replace All, and the undo
// of a Replace All. The document is loaded from generated source lines the
// way a file is, so its lines live in one block as after a real load.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "SourceLines.h"
#include "platform/headless/HeadlessPlatform.h"
#include "search/FindReplace.h"
#include "search/ReplaceAll.h"
#include "text/CMyEditDoc.h"
#include "text/FileLoader.h"

namespace kastrell {
namespace {

HeadlessPlatform* g_platform = new HeadlessPlatform;

// The text of make_source_file, without its Chinese lines.
std::string SourceBytes(std::int32_t lines) {
  std::string out;
  std::uint32_t seed = 12345;
  for (std::int32_t i = 0; i < lines; ++i) {
    out += bench::NextSourceLine(seed);
    out += "\r\n";
  }
  return out;
}

std::unique_ptr<CMyEditDoc> LoadedDocument(std::int32_t lines) {
  const std::string bytes = SourceBytes(lines);
  auto doc = std::make_unique<CMyEditDoc>();
  char* block = AllocateDecodeBuffer(bytes.size());
  if (!block) std::abort();
  std::memcpy(block, bytes.data(), bytes.size());
  LoadEnvironment env;
  if (!DecodeText(*doc, block, bytes.size(), "bench", env)) std::abort();
  return doc;
}

CMyEditDoc& Document(std::int32_t lines) {
  static std::int32_t loaded = -1;
  static std::unique_ptr<CMyEditDoc> doc;
  if (loaded != lines) {
    doc.reset();
    doc = LoadedDocument(lines);
    loaded = lines;
  }
  return *doc;
}

struct Pattern {
  const char16_t* find;
  const char16_t* replace;
  bool regex;
};
constexpr Pattern kPatterns[] = {
    {u"size", u"SIZE", false},
    {u"s[a-z]*e", u"<&>", true},
};

void BM_FindAll(benchmark::State& state) {
  CMyEditDoc& doc = Document(std::int32_t(state.range(0)));
  const Pattern& p = kPatterns[state.range(1)];
  RegexProgram program;
  std::int64_t matches = 0;
  for (auto _ : state) {
    SearchQuery q{p.find, true, false, p.regex, {}};
    DocumentSearch search(doc.Buffer(), q, program);
    matches = 0;
    search.ForEach(TextPos{}, doc.Buffer().EndPos(), [&](const DocMatch&) {
      ++matches;
      return true;
    });
  }
  state.counters["matches"] = double(matches);
}

// Replace All over the whole document, then (untimed) its undo; with
// state.range(2) the undo is timed instead.
void BM_ReplaceAll(benchmark::State& state) {
  CMyEditDoc& doc = Document(std::int32_t(state.range(0)));
  const Pattern& p = kPatterns[state.range(1)];
  const bool timeUndo = state.range(2) != 0;
  SearchSettings settings;
  settings.findText = p.find;
  settings.replaceText = p.replace;
  settings.matchCase = true;
  settings.SetRegex(p.regex);
  SearchHooks hooks;
  FindReplace finder(settings, hooks);
  std::int64_t replaced = 0;
  for (auto _ : state) {
    if (timeUndo) state.PauseTiming();
    TextPos caret{};
    replaced = finder.ReplaceAll(doc, caret, ReplaceScope::Document, SearchDirection::Down, {}, false).replaced;
    if (timeUndo) {
      state.ResumeTiming();
    } else {
      state.PauseTiming();
    }
    doc.Edits().Undo();
    if (!timeUndo) state.ResumeTiming();
    state.PauseTiming();
    doc.Edits().ResetHistory();
    state.ResumeTiming();
  }
  state.counters["replaced"] = double(replaced);
}

BENCHMARK(BM_FindAll)->ArgNames({"lines", "regex"})->Args({1'000'000, 0})->Args({1'000'000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceAll)
    ->ArgNames({"lines", "regex", "undo"})
    ->Args({1'000'000, 0, 0})
    ->Args({1'000'000, 0, 1})
    ->Args({1'000'000, 1, 0})
    ->Args({1'000'000, 1, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kastrell

BENCHMARK_MAIN();
