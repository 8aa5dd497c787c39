// Settings files, Release build:
//  - batches on a 100 KB INI file: N gets or N sets between one open and one
//    close (4,000 against 1,000 shows the batch cost grows linearly), and the
//    one-shot helpers that read the file again for every call;
//  - reading the lists stored as numbered sections: a workspace of 3,000 and
//    30,000 entries, a converter list of 65,000 entries (the clamp's
//    maximum), per entry the same;
//  - opening a main settings file with a 60 MB line (skipped), as the
//    start-up does some twenty times, against opening an empty one.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <random>
#include <string>

#include "app/CodePageList.h"
#include "app/IniStore.h"
#include "app/Workspace.h"
#include "platform/FileSystem.h"
#include "platform/headless/HeadlessPlatform.h"

namespace kastrell {
namespace {

std::u16string U16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// A folder of its own, removed with everything in it.
struct BenchFolder {
  BenchFolder() {
    char templ[] = "/tmp/kastrell-bench-XXXXXX";
    path = mkdtemp(templ);
  }
  ~BenchFolder() { std::system(("rm -rf '" + path + "'").c_str()); }
  std::string path;
};

// 40 sections of keys "Key<n>=Value <n> ..." until the file holds 100 KB.
// SetUp runs once per benchmark, so the file is built only a few times.
class IniFile : public benchmark::Fixture {
 public:
  void SetUp(const benchmark::State&) override {
    path = folder.path + "/bench_u.ini";
    original = IniBuffer(std::u16string_view(&kByteOrderMark, 1));
    for (keys = 0; original.Size() * 2 < 100 * 1024; ++keys)
      IniStore::SetString(&original, Section(keys), Key(keys),
                          u"Value " + U16(std::to_string(keys)) + u" of the benchmark");
    Restore();
  }
  void Restore() { IniStore::Close(std::make_unique<IniBuffer>(original), path); }

  static constexpr int kSections = 40;
  std::u16string Section(int k) const { return u"Section" + U16(std::to_string(k % kSections)); }
  std::u16string Key(int k) const { return u"Key" + U16(std::to_string(k)); }

  HeadlessPlatform hp;
  BenchFolder folder;
  IniBuffer original;
  std::string path;
  int keys = 0;
};

BENCHMARK_DEFINE_F(IniFile, GetBatch)(benchmark::State& state) {
  const int n = int(state.range(0));
  std::mt19937 rng(1);
  for (auto _ : state) {
    std::unique_ptr<IniBuffer> b = IniStore::Open(path);
    for (int i = 0; i < n; ++i) {
      int k = int(rng() % unsigned(keys));
      benchmark::DoNotOptimize(IniStore::GetString(b.get(), Section(k), Key(k)));
    }
    IniStore::Close(std::move(b));
  }
  state.counters["file_bytes"] = double(original.Size() * 2);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK_REGISTER_F(IniFile, GetBatch)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

// Half the sets replace a value, half add a new key; the batch ends with one
// saving close.
BENCHMARK_DEFINE_F(IniFile, SetBatch)(benchmark::State& state) {
  const int n = int(state.range(0));
  std::mt19937 rng(2);
  int fresh = 0;
  for (auto _ : state) {
    std::unique_ptr<IniBuffer> b = IniStore::Open(path);
    for (int i = 0; i < n; ++i) {
      int k = i % 2 ? int(rng() % unsigned(keys)) : keys + fresh++;
      IniStore::SetString(b.get(), Section(k), Key(k), u"changed value " + U16(std::to_string(i)));
    }
    if (!IniStore::Close(std::move(b), path)) state.SkipWithError("save failed");
    state.PauseTiming();
    Restore();
    fresh = 0;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK_REGISTER_F(IniFile, SetBatch)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

// Without a batch every call reads the whole file again.
BENCHMARK_DEFINE_F(IniFile, GetOneShot)(benchmark::State& state) {
  const int n = int(state.range(0));
  std::mt19937 rng(3);
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) {
      int k = int(rng() % unsigned(keys));
      benchmark::DoNotOptimize(IniStore::ReadInt(path, Section(k), Key(k), 0));
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK_REGISTER_F(IniFile, GetOneShot)->Arg(1000)->Unit(benchmark::kMillisecond);

// ReadWorkspace of a workspace_u.ini with N entries as the close sequence
// writes them: the start-up's read, open included.
void BM_ReadWorkspace(benchmark::State& state) {
  HeadlessPlatform hp;
  BenchFolder folder;
  const std::string path = folder.path + "/workspace_u.ini";
  Workspace w;
  for (int i = 0; i < state.range(0); ++i) {
    w.entries.push_back(WorkspaceEntry{
        RememberedState{"/home/user/project/src/file" + std::to_string(i) + ".cpp", {i, 4}, {3, 9}, 65001}, false,
        std::string(66, '\x42')});
  }
  if (!IniStore::Edit(path, [&](IniBuffer* b) { return WriteWorkspace(b, w); })) state.SkipWithError("write failed");
  std::size_t read = 0;
  for (auto _ : state) {
    read = IniStore::ReadFile(path, [](const IniBuffer* b) { return ReadWorkspace(b); }).entries.size();
    benchmark::DoNotOptimize(read);
  }
  if (read != w.entries.size()) state.SkipWithError("entries lost");
  FileInfo info;
  hp.files.Stat(path, info);
  state.counters["file_bytes"] = double(info.size);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadWorkspace)->Arg(3000)->Arg(30000)->Unit(benchmark::kMillisecond);

// The encoding chooser's read of a converter list of N entries (each code
// page listed many times over: one entry per code page is kept).
void BM_ReadConverters(benchmark::State& state) {
  HeadlessPlatform hp;
  std::vector<ConverterEntry> entries;
  for (int i = 0; i < state.range(0); ++i) entries.push_back({"Code page " + std::to_string(i), 1 + i % 65535});
  IniBuffer ini;
  WriteConverters(&ini, entries);
  for (auto _ : state) benchmark::DoNotOptimize(ReadConverters(&ini).size());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadConverters)->Arg(6500)->Arg(65000)->Unit(benchmark::kMillisecond);

// Open and a get on a main settings file that holds a 60 MB line (range 1)
// or nothing else (range 0). The line is skipped unread each time.
void BM_OpenWithLongLine(benchmark::State& state) {
  HeadlessPlatform hp;
  BenchFolder folder;
  const std::string path = folder.path + "/kastrell_u.ini";
  std::string bytes = "[Options]\nTab=7\n";
  if (state.range(0)) bytes += "Huge=" + std::string(60 << 20, 'x') + "\n";
  bytes += "Blank=1\n";
  // The first open converts the UTF-8 file (or keeps it aside when it
  // skipped a line); the timed ones read it as the start-up does.
  ReplaceFileContents(hp.files, path, bytes.data(), bytes.size());
  int blank = 0;
  for (auto _ : state) {
    blank = IniStore::ReadInt(path, u"Options", u"Blank", 0);
    benchmark::DoNotOptimize(blank);
  }
  if (blank != 1) state.SkipWithError("setting lost");
  state.counters["file_bytes"] = double(bytes.size());
}
BENCHMARK(BM_OpenWithLongLine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kastrell
BENCHMARK_MAIN();
