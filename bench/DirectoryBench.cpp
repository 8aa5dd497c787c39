// The directory page on a large folder: 100,000 files (a quarter of them
// C and C++ sources) and 1,000 subfolders, shown with the C/C++ filter.
// Timed in the same run: `ls -1 DIR >/dev/null` (coreutils), the core
// listing alone (ListFolder) and the filled page of the real side window
// (offscreen: the listing thread, then both lists filled). Best and median
// of the runs, back to back and after a pause in which a process churns
// memory; the ratios to ls are printed.
//   QT_QPA_PLATFORM=offscreen build/release/bench/directory_bench [FILES] [RUNS]
#include <QApplication>
#include <QComboBox>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "app/FileDialogModel.h"
#include "lang/FileTypes.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/qt/QtPlatform.h"
#include "side/DirectoryModel.h"
#include "ui/MainWindow.h"
#include "ui/SideWindow.h"
#include "ui/StartUp.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

void MakeFolder(const std::string& dir, long files) {
  static const char* kExtensions[] = {"c", "cpp", "h", "txt", "md", "o", "json", "html"};
  for (long i = 0; i < files; ++i) {
    const std::string name = dir + "/file" + std::to_string(i) + "." + kExtensions[i % 8];
    std::ofstream(name).put('x');
  }
  for (int i = 0; i < 1000; ++i) std::filesystem::create_directory(dir + "/folder" + std::to_string(i));
}

// ls -1 with its output thrown away, as a shell would run it.
double TimeLs(const std::string& dir) {
  std::fflush(stdout);
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::execlp("ls", "ls", "-1", dir.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return Ms(start, Clock::now());
}

// 1 GB touched and given back, so caches of the previous run are cold where
// the kernel needs the memory.
void ChurnMemory() {
  const std::size_t size = std::size_t(1) << 30;
  char* p = static_cast<char*>(std::malloc(size));
  if (!p) return;
  for (std::size_t i = 0; i < size; i += 4096) p[i] = char(i);
  std::free(p);
  ::usleep(200000);
}

struct Series {
  std::vector<double> ms;
  double Best() const { return *std::min_element(ms.begin(), ms.end()); }
  double Median() const {
    std::vector<double> s = ms;
    std::sort(s.begin(), s.end());
    return s[s.size() / 2];
  }
};

}  // namespace

int main(int argc, char** argv) {
  const long files = argc > 1 ? std::atol(argv[1]) : 100000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  char dirTemplate[] = "/tmp/kastrell-directory-XXXXXX";
  const char* root = ::mkdtemp(dirTemplate);
  if (!root) return 1;
  ::setenv("XDG_CONFIG_HOME", root, 1);
  const std::string dir = std::string(root) + "/big";
  std::filesystem::create_directory(dir);
  MakeFolder(dir, files);

  QApplication app(argc, argv);
  kastrell::QtPlatform qt;
  kastrell::ScopedPlatform installed(qt.platform);
  kastrell::PrepareStart();
  kastrell::LoadWindowSettings();
  kastrell::LoadFileTypes();
  const std::vector<kastrell::FileFilter> filters = kastrell::BuildFilterList(kastrell::AppFileTypes(), true);
  int c = -1;
  for (std::size_t i = 0; i < filters.size(); ++i)
    if (std::find(filters[i].patterns.begin(), filters[i].patterns.end(), "*.cpp") != filters[i].patterns.end() &&
        filters[i].type != kastrell::kCommonFilterType)
      c = int(i);
  if (c < 0) return 1;

  kastrell::MainWindow window;
  window.resize(1000, 700);
  window.show();
  kastrell::SideWindow& side = window.Side();
  side.Refresh();
  side.FilterBox()->setCurrentIndex(c);
  side.WaitForListing();
  kastrell::PosixFileSystem fs;

  std::printf("%ld files, 1000 folders, filter %s, %d runs\n", files, filters[std::size_t(c)].label.c_str(), runs);
  std::printf("%-12s %-14s %10s %10s %8s\n", "schedule", "what", "best ms", "median ms", "shown");
  for (bool pause : {false, true}) {
    Series ls, core, page;
    std::size_t listed = 0, shown = 0;
    for (int r = 0; r < runs; ++r) {
      if (pause) ChurnMemory();
      ls.ms.push_back(TimeLs(dir));
      if (pause) ChurnMemory();
      auto start = Clock::now();
      const kastrell::FolderListing listing = kastrell::ListFolder(fs, dir, filters[std::size_t(c)]);
      core.ms.push_back(Ms(start, Clock::now()));
      listed = listing.files.size() + listing.subfolders.size();
      if (pause) ChurnMemory();
      start = Clock::now();
      side.ShowDirectory(dir);
      side.WaitForListing(60000);
      page.ms.push_back(Ms(start, Clock::now()));
      shown = std::size_t(side.FileList()->count() + side.FolderList()->count());
    }
    const char* schedule = pause ? "after pause" : "back to back";
    std::printf("%-12s %-14s %10.1f %10.1f %8s\n", schedule, "ls -1", ls.Best(), ls.Median(), "");
    std::printf("%-12s %-14s %10.1f %10.1f %8zu\n", schedule, "core listing", core.Best(), core.Median(), listed);
    std::printf("%-12s %-14s %10.1f %10.1f %8zu\n", schedule, "filled page", page.Best(), page.Median(), shown);
    std::printf("%-12s ratios to ls (median): core listing %.2f, filled page %.2f\n", schedule,
                core.Median() / ls.Median(), page.Median() / ls.Median());
  }
  std::filesystem::remove_all(root);
  return 0;
}
