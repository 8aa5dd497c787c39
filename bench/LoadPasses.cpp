// The passes of a load and a save timed one at a time on a file already in
// the page cache: the whole load, and the UTF-8 encoding of the loaded text
// with each line separator, each the best of several runs. A finer look than
// load_bench.sh and save_bench.sh give, for work on one pass.
//   load_passes FILE [RUNS [WORKERS]]   (WORKERS: the threads that encode)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <sys/resource.h>

#include "platform/Platform.h"
#include "platform/posix/PosixPlatform.h"
#include "text/CMyEditDoc.h"
#include "text/Encoding.h"
#include "text/FileLoader.h"
#include "text/FileWriter.h"

using namespace kastrell;

namespace {

using Steady = std::chrono::steady_clock;

double Seconds(Steady::time_point since) { return std::chrono::duration<double>(Steady::now() - since).count(); }

// The processor time of the process so far (every thread, user and system).
double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(u.ru_utime) + seconds(u.ru_stime);
}

struct Times {
  double wall = 1e9;
  double cpu = 1e9;
};

// The best wall and processor times of runs runs of pass, which returns its
// own times (what it does after the pass, such as freeing a document, is not
// counted) or a negative wall time when it failed.
Times Best(int runs, const std::function<Times()>& pass) {
  Times best;
  for (int i = 0; i < runs; ++i) {
    const Times t = pass();
    if (t.wall < 0) {
      std::fprintf(stderr, "load_passes: a pass failed\n");
      std::exit(1);
    }
    best.wall = std::min(best.wall, t.wall);
    best.cpu = std::min(best.cpu, t.cpu);
  }
  return best;
}

// Times one run of pass.
Times Time(const std::function<bool()>& pass) {
  const double cpu = CpuSeconds();
  const auto start = Steady::now();
  if (!pass()) return {-1.0, 0};
  return {Seconds(start), CpuSeconds() - cpu};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: load_passes FILE [RUNS [WORKERS]]\n");
    return 2;
  }
  const std::string path = argv[1];
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  if (argc > 3) testing_hooks::SetEncodePieces(0, unsigned(std::max(1, std::atoi(argv[3]))));
  PosixPlatform posix;
  ScopedPlatform installed(posix.platform);
  LoadEnvironment env;
  const Times load = Best(runs, [&] {
    CMyEditDoc fresh;
    return Time([&] { return LoadFile(fresh, path, path, env); });
  });
  CMyEditDoc doc;
  if (!LoadFile(doc, path, path, env)) return 1;
  std::printf("load %.3f s (cpu %.3f s; %d lines)\n", load.wall, load.cpu, doc.Buffer().LineCount());
  for (LineStyle style : {LineStyle::Unix, LineStyle::Pc}) {
    std::uint64_t bytes = 0;
    const Times encode = Best(runs, [&] {
      EncodedText out;
      bool usedDefault = false;
      bytes = 0;
      auto drain = [&](EncodedText& piece) {
        bytes += piece.size;
        piece.size = 0;
        return true;
      };
      return Time([&] {
        return EncodeText(doc.Buffer(), style, WrapPoints::Joined, kEncodingUtf8, out, usedDefault, drain) ==
               Encoded::Ok;
      });
    });
    std::printf("encode UTF-8 %s %.3f s (cpu %.3f s; %llu bytes)\n", LineStyleName(style), encode.wall, encode.cpu,
                static_cast<unsigned long long>(bytes));
  }
  return 0;
}
