// Highlighting over random text, for every shipped syntax (the first input
// byte chooses it; the replay corpus has a seed per syntax). The text is
// highlighted, edited a few times with the states carried on incrementally,
// and then must agree with a scan from the top: every stored start state, the
// state at every position, and the end state of the run scan against its
// state-only twin. Runs must be ordered and inside their line, and a scan
// that leaves off early must colour what it covered as the whole scan does.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lang/ScanTestUtil.h"
#include "lang/ShippedSyntax.h"
#include "platform/Utf.h"
#include "platform/headless/HeadlessPlatform.h"
#include "text/CMyEditDoc.h"

namespace {

using namespace kastrell;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "highlight: %s\n", what);
    std::abort();
  }
}

ScanState ScanPart(const Highlighter& h, const LineRecord& r, std::int32_t n, ScanState s, bool toPosition) {
  return h.UsesHtmlScanner() ? ScanHtmlLineState(h.HtmlScanContext(toPosition), r.text, n, 0, s)
                             : ScanLineState(h.OrdinaryContext(toPosition), r.text, n, 0, 0, s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static HeadlessPlatform* platform = new HeadlessPlatform;
  static const std::vector<std::string> names = test::ShippedSyntaxNames();
  (void)platform;
  if (size < 2 || names.empty() || size > 8192) return 0;
  std::array<std::uint32_t, 17> colours;
  for (int i = 0; i < 17; ++i) colours[std::size_t(i)] = 0x00A0A000u + std::uint32_t(i);
  test::ShippedSyntaxSet set = test::LoadShippedSet(names[data[0] % names.size()], colours);
  if (!set.own) return 0;

  // The text, then edits: after a 0xFF byte, groups of (line, column, kind, length).
  std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string edits;
  if (std::size_t cut = bytes.find('\xFF'); cut != std::string::npos) {
    edits = bytes.substr(cut + 1);
    bytes.resize(cut);
  }
  std::u16string text = Utf8ToUtf16(bytes);
  CMyEditDoc doc;
  TextBuffer& b = doc.Buffer();
  b.SetLineCount(0);
  std::size_t from = 0;
  for (;;) {
    std::size_t nl = text.find(u'\n', from);
    std::u16string_view line = std::u16string_view(text).substr(from, nl == text.npos ? text.npos : nl - from);
    b.AppendLine(MakeLineRecord(line.data(), std::int32_t(line.size())));
    if (nl == text.npos) break;
    from = nl + 1;
  }
  Highlighter h(b);
  h.Configure(set.Syntaxes());
  h.Recompute();
  test::ScanHooks hooks(h, doc.Watchers());
  for (std::size_t i = 0; i + 4 <= edits.size(); i += 4) {
    auto byte = [&](std::size_t k) { return std::uint8_t(edits[i + k]); };
    std::int32_t line = byte(0) % b.LineCount();
    TextPos at{line, byte(1) % (b.LineLength(line) + 1)};
    if (byte(2) & 1) {
      std::u16string piece = text.substr(std::size_t(byte(2)) % (text.size() + 1), byte(3) % 64);
      for (std::size_t k = 0; k < piece.size(); ++k) {
        if (piece[k] == u'\n') piece.replace(k, 1, u"\r\n"), ++k;
      }
      doc.Edits().InsertText(at, piece, kUndoUser);
    } else if (byte(2) & 2) {
      if (doc.Edits().CanUndo()) doc.Edits().Undo();
    } else {
      doc.Edits().DeleteRange(at, doc.Edits().AdvancePosition(at, byte(3) % 200).pos, kUndoUser);
    }
  }

  ScanState s = 0;
  RunList runs;
  for (std::int32_t i = 0; i < b.LineCount(); ++i) {
    const LineRecord& r = b.Line(i);
    Check(ScanState(r.scanState) == s, "stored start state differs from a scan from the top");
    std::int32_t n = r.VisibleLength();
    for (std::int32_t u = 0; u <= n + 1; ++u) {
      Check(h.ScanStateAt(i, u) == ScanPart(h, r, std::min(u, n), s, true), "state at a position differs");
    }
    ScanState end = h.LineRuns(i, runs);
    Check(end == h.EndState(i), "run scan and state-only scan end in different states");
    for (std::size_t k = 0; k < runs.size(); ++k) {
      Check(runs[k].start >= 0 && runs[k].start <= n, "run outside its line");
      Check(k == 0 || runs[k].start > runs[k - 1].start, "runs out of order");
    }
    s = ScanPart(h, r, n, s, false);
  }
  Check(test::LeftOffScanDisagreement(h, b, 7).empty(),
        "a scan that left off early coloured differently from the whole scan");
  return 0;
}
