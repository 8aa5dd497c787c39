// Highlighting speed on a real file:
//   highlight_scan states|runs FILE SYNTAX_DIR c|html   full state scan or full run scan (best of three), MB/s
//   highlight_scan typing SYNTAX_DIR LINES               typing at the top of a C file of LINES lines
// The file is loaded as the editor loads it; runs are compacted into the
// display caches as painting does. Sizes count the file's bytes.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "lang/Highlighter.h"
#include "lang/SyntaxDef.h"
#include "platform/Platform.h"
#include "platform/posix/PosixPlatform.h"
#include "text/CMyEditDoc.h"
#include "lang/HighlightWatcher.h"
#include "text/FileLoader.h"

using namespace kastrell;

namespace {

// Seconds on the steady clock as a double; only the difference between two calls is ever used, so
// the clock's epoch does not matter.
double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Reads the whole syntax file into memory and parses it. It then sets refCount to 1 and overwrites
// the first 17 color slots from the fixed table below.
std::unique_ptr<SyntaxDef> LoadSyntax(const std::string& dir, const char* name) {
  std::ifstream in(dir + "/" + name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  auto def = std::make_unique<SyntaxDef>();
  ParseSyntaxBytes(*def, ss.str());
  def->refCount = 1;
  static const std::uint32_t kDefaults[17] = {0xFF0000, 0x0000FF, 0x808000, 0x008080, 0x000080, 0x008000,
                                              0x008000, 0x008000, 0x008000, 0xFF00FF, 0xFF00FF, 0x800080,
                                              0x800080, 0x800080, 0x800080, 0x800080, 0x800080};
  for (int i = 0; i < 17; ++i) def->colors[std::size_t(i)] = kDefaults[i];
  return def;
}

// The own syntax plus the four embedded ones, passed to the highlighter together as one set. For a
// C scan only own is loaded and the other four stay null.
struct Syntaxes {
  std::unique_ptr<SyntaxDef> own, html, js, vbs, css;
  HighlightSyntaxes Set() const { return {own.get(), html.get(), js.get(), vbs.get(), css.get()}; }
};

Syntaxes ForKind(const std::string& dir, const std::string& kind) {
  Syntaxes s;
  if (kind == "html") {
    s.own = LoadSyntax(dir, "html.stx");
    s.own->specialMode = kSpecialHtml;
    s.html = LoadSyntax(dir, "html.stx");
    s.js = LoadSyntax(dir, "js.stx");
    s.vbs = LoadSyntax(dir, "vb.stx");
    s.css = LoadSyntax(dir, "css.stx");
  } else {
    s.own = LoadSyntax(dir, "cpp.stx");
    s.own->specialMode = kSpecialCpp;
  }
  return s;
}

// Times three rounds and prints only the fastest. In "states" mode a round is one full Recompute
// of the scan states. In "runs" mode a round computes every line's runs and compacts them into
// that line's cache with StoreRuns.
int Scan(const std::string& mode, const std::string& path, const std::string& dir, const std::string& kind) {
  CMyEditDoc doc;
  LoadEnvironment env;
  if (!LoadFile(doc, path, path, env)) return 1;
  Syntaxes syn = ForKind(dir, kind);
  Highlighter h(doc.Buffer());
  h.Configure(syn.Set());
  TextBuffer& b = doc.Buffer();
  double mb = 0;
  // Opening at the end makes tellg the file's byte count. A 52,428,800-byte file gives 50.0 MB,
  // and if it is scanned in 0.5 s the speed prints as 100.0 MB/s.
  std::ifstream f(path, std::ios::binary | std::ios::ate);
  mb = double(f.tellg()) / 1048576.0;
  double best = 1e9;
  RunList runs;
  for (int round = 0; round < 3; ++round) {
    double t0 = Now();
    if (mode == "states") {
      h.Recompute();
    } else {
      for (std::int32_t i = 0; i < b.LineCount(); ++i) {
        h.LineRuns(i, runs);
        StoreRuns(b.MutableLine(i), runs);
      }
    }
    best = std::min(best, Now() - t0);
    if (mode == "states" && round == 0) h.Recompute();  // states ready for the run scan of later rounds
  }
  std::printf("%s %s: %.1f MB, %d lines, %.3f s, %.1f MB/s\n", kind.c_str(), mode.c_str(), mb, b.LineCount(), best,
              mb / best);
  return 0;
}

// Builds LINES lines by cycling the seven template lines, so line i is kLines[i % 7]. It runs one
// full state scan, then attaches a HighlightWatcher so that each later edit rescans through it.
int Typing(const std::string& dir, std::int32_t lines) {
  CMyEditDoc doc;
  TextBuffer& b = doc.Buffer();
  static const char16_t* kLines[] = {u"static int parse_header(const char *buf, size_t len)",
                                     u"{",
                                     u"    for (i = 0; i < n; i++) // every entry",
                                     u"        total += table[i] * scale;",
                                     u"    printf(\"%s: %d\\n\", name, 0x1F);",
                                     u"}",
                                     u""};
  b.SetLineCount(0);
  for (std::int32_t i = 0; i < lines; ++i) {
    std::u16string_view l = kLines[i % 7];
    b.AppendLine(MakeLineRecord(l.data(), std::int32_t(l.size())));
  }
  Syntaxes syn = ForKind(dir, "c");
  Highlighter h(b);
  h.Configure(syn.Set());
  double t0 = Now();
  h.Recompute();
  std::printf("typing: %d lines, full state scan %.3f s\n", lines, Now() - t0);
  HighlightWatcher hooks(h, doc.Watchers());
  auto type = [&](TextPos at, std::u16string_view text, const char* what) {
    double t = Now();
    doc.Edits().InsertText(at, text, kUndoUser);
    double dt = Now() - t;
    // LastStateChanged is read right after the edit, so each line of output reports the rescan
    // that this one keystroke caused.
    std::printf("typing %-28s %9.3f ms, start states changed down to line %d\n", what, dt * 1000, hooks.LastStateChanged());
  };
  type({0, 0}, u"x", "\"x\" at the top:");
  type({0, 1}, u"/", "\"/\" after it:");
  type({0, 2}, u"*", "\"*\" (opens a comment):");
  type({0, 3}, u"*", "\"*\" inside the comment:");
  type({0, 4}, u"/", "\"/\" (closes it again):");
  // The text passes only when every line's scanState is 0 again after the comment has closed;
  // otherwise the exit status is 1.
  bool restored = true;
  for (std::int32_t i = 0; i < b.LineCount(); ++i) restored &= b.Line(i).scanState == 0;
  std::printf("typing: states restored: %s\n", restored ? "yes" : "NO");
  return restored ? 0 : 1;
}

}  // namespace

// The POSIX platform stays installed for the whole run. Four arguments starting with "typing", or
// five starting with "states" or "runs", pick a mode; anything else prints the usage and returns
// 2.
int main(int argc, char** argv) {
  PosixPlatform posix;
  ScopedPlatform installed(posix.platform);
  if (argc == 4 && std::strcmp(argv[1], "typing") == 0) return Typing(argv[2], std::atoi(argv[3]));
  if (argc == 5 && (std::strcmp(argv[1], "states") == 0 || std::strcmp(argv[1], "runs") == 0)) {
    return Scan(argv[1], argv[2], argv[3], argv[4]);
  }
  std::fprintf(stderr, "usage: highlight_scan states|runs FILE SYNTAX_DIR c|html | typing SYNTAX_DIR LINES\n");
  return 2;
}
