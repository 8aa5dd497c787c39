// Typing latency of the real editor pane on Qt's offscreen platform: the time
// from a key event to the end of the repaint it causes, for 1,000 keystrokes
// (lines of words, as code is typed)
// at the top and at the end of a 1,000,000-line C file (highlighted), with
// word wrap off and on, and in a 10-line file beside it; each case without
// toolbars and then with the standard and user bars shown, whose buttons
// follow the command states after every key.
//   QT_QPA_PLATFORM=offscreen build/release/bench/typing_latency [LINES]
// Prints the median and the 99th percentile per case, in microseconds, of
// every key and of the keys that change one row (all but Enter, which
// repaints the rows below it).
#include <QApplication>
#include <QKeyEvent>
#include <algorithm>
#include <tuple>
#include <utility>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/qt/QtPlatform.h"
#include "ui/ChildFrame.h"
#include "ui/EditorWidget.h"
#include "ui/MainWindow.h"
#include "ui/StartUp.h"
#include "view/DocumentSession.h"

namespace {

using Clock = std::chrono::steady_clock;

void WriteSource(const std::string& path, long lines) {
  static const char* kLines[] = {
      "static int parse_header(const char *buf, size_t len)",
      "{",
      "    if (count > limit && !(flags & FLAG_QUIET)) {",
      "        fprintf(stderr, \"%s: %d entries dropped\\n\", name, dropped);",
      "    }",
      "    /* a block comment on one line */",
      "    for (i = 0; i < n; i++)",
      "        total += table[i] * scale;  // running sum",
      "    return status == OK ? 0 : -1;",
      "}",
      "",
  };
  std::ofstream out(path, std::ios::binary);
  std::string buf;
  for (long i = 0; i < lines; ++i) {
    buf += kLines[i % (sizeof kLines / sizeof *kLines)];
    buf += '\n';
    if (buf.size() > (1 << 20)) {
      out << buf;
      buf.clear();
    }
  }
  out << buf;
}

struct Figures {
  double median = 0, p99 = 0;          // every key
  double textMedian = 0, textP99 = 0;  // the keys that change one row (no Enter)
};

std::pair<double, double> MedianAndP99(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 99 / 100)]};
}

// Types `count` keys into the pane as a person types code: words of letters,
// spaces, and Enter (with auto indent) every 60 keys, each key followed by the
// processing of the events it caused: the repaint of what changed and the
// refresh of the command states.
Figures Measure(kastrell::EditorWidget& pane, int count) {
  std::vector<double> us, rowKeys;
  us.reserve(std::size_t(count));
  for (int i = 0; i < count; ++i) {
    const bool enter = i % 60 == 59;
    const bool space = !enter && i % 8 == 7;
    const int key = enter ? Qt::Key_Return : space ? Qt::Key_Space : Qt::Key_A + (i % 26);
    const QString text = enter ? QStringLiteral("\r") : space ? QStringLiteral(" ") : QString(QChar('a' + (i % 26)));
    const Clock::time_point t0 = Clock::now();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&pane, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(&pane, &release);
    QApplication::processEvents();
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    if (!enter) rowKeys.push_back(us.back());
  }
  Figures f;
  std::tie(f.median, f.p99) = MedianAndP99(us);
  std::tie(f.textMedian, f.textP99) = MedianAndP99(rowKeys);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const long bigLines = argc > 1 ? std::atol(argv[1]) : 1000000;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  char dirTemplate[] = "/tmp/kastrell-typing-XXXXXX";
  const char* dir = ::mkdtemp(dirTemplate);
  if (!dir) return 1;
  ::setenv("XDG_CONFIG_HOME", dir, 1);
  QApplication app(argc, argv);
  kastrell::QtPlatform qt;
  kastrell::ScopedPlatform installed(qt.platform);
  kastrell::PrepareStart();
  kastrell::LoadWindowSettings();
  std::printf("%-10s %-5s %-4s %-5s %12s %12s %14s %12s\n", "file", "wrap", "at", "bars", "median us", "p99 us",
              "text median", "text p99");
  for (long lines : {bigLines, 10L}) {
    for (bool wrap : {false, true}) {
      for (bool atEnd : {false, true}) {
        const std::string path = std::string(dir) + "/typing" + std::to_string(lines) + ".c";
        WriteSource(path, lines);
        kastrell::MainWindow window;
        window.resize(1000, 700);
        window.show();
        if (!window.OpenDocumentFile(path)) return 1;
        kastrell::ChildFrame* frame = window.ActiveFrame();
        kastrell::DocumentSession& session = frame->Session();
        // The whole file highlighted first, as idle time would do.
        while (session.ContinueBackgroundWork()) {
        }
        if (wrap) session.SetWordWrap(true);
        kastrell::EditorWidget& pane = frame->ActivePane();
        pane.setFocus();
        QApplication::processEvents();
        kastrell::CMyEditView& view = pane.View();
        const kastrell::TextBuffer& b = session.Doc().Buffer();
        view.SetCaretPos(atEnd ? kastrell::TextPos{b.LineCount() - 2, 0} : kastrell::TextPos{1, 0});
        QApplication::processEvents();
        // Without bars, then with both main-window bars shown.
        window.RouteCommand(kastrell::CommandId(59392));
        for (bool bars : {false, true}) {
          if (bars) {
            window.RouteCommand(kastrell::CommandId(59392));
            window.RouteCommand(kastrell::CommandId(33043));
            pane.setFocus();
          }
          QApplication::processEvents();
          Measure(pane, 50);  // warm the caches
          const Figures f = Measure(pane, 1000);
          std::printf("%-10ld %-5s %-4s %-5s %12.1f %12.1f %14.1f %12.1f\n", lines, wrap ? "on" : "off",
                      atEnd ? "end" : "top", bars ? "both" : "none", f.median, f.p99, f.textMedian, f.textP99);
          std::fflush(stdout);
        }
        // The window goes with its documents, asking nothing.
      }
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
