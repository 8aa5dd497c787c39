// The editor-view tests' setting: a program font of 8-pixel units (16 for CJK
// and characters outside the basic plane) and 16-pixel rows, one document in
// a session, and a pane in a recording window of 400 × 200 pixels.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/GlobalOptions.h"
#include "platform/headless/FixedFontMeasurer.h"
#include "platform/headless/RecordingWindowHost.h"
#include "support/PlatformTest.h"
#include "view/CMyEditView.h"
#include "view/DocumentSession.h"
#include "view/FontMetrics.h"

namespace kastrell::test {

inline constexpr std::int32_t kCell = 8;   // one unit
inline constexpr std::int32_t kLine = 16;  // one row

class ViewTest : public PlatformTest {
 protected:
  ViewTest() {
    AppEditorFont().Apply(measurer, 0);
    options.ruler = false;
    values.tabWidth = 4;
    values.autoIndent = false;
    ApplyValues();
  }
  ~ViewTest() override {
    views.clear();
    hosts.clear();
  }
  void ApplyValues() { session.Layout().ApplyTypeValues(values, options.lineNumber, options.folding); }
  // Replaces the text (lines joined with CR LF) and lays it out again.
  void SetText(const std::vector<std::u16string>& lines) {
    TextBuffer& b = session.Doc().Buffer();
    b.SetLineCount(0);
    for (const std::u16string& l : lines) b.AppendLine(MakeLineRecord(l.data(), std::int32_t(l.size())));
    session.Layout().RebuildRows();
  }
  CMyEditView& AddView(std::int32_t width = 400, std::int32_t height = 200) {
    hosts.push_back(std::make_unique<RecordingWindowHost>(width, height));
    views.push_back(std::make_unique<CMyEditView>(session, *hosts.back(), options));
    CMyEditView& v = *views.back();
    v.OnSize(width, height);
    v.OnInitialUpdate();
    v.OnSetFocus();
    return v;
  }
  void WrapAt(std::int32_t columns) {
    values.wordWrap = true;
    values.wrapAtColumn = true;
    values.margin = columns;
    ApplyValues();
    session.SetWordWrap(true);
  }
  // The rows of the document as (line, start, count).
  std::vector<RowEntry> Rows() {
    std::vector<RowEntry> out;
    for (std::int64_t r = 0; r < session.Layout().RowCount(); ++r) out.push_back(session.Layout().Row(r));
    return out;
  }

  FixedFontMeasurer measurer{kCell, kLine};
  GlobalOptions options;
  DocumentTypeValues values;
  DocumentSession session;
  std::vector<std::unique_ptr<RecordingWindowHost>> hosts;
  std::vector<std::unique_ptr<CMyEditView>> views;
};

}  // namespace kastrell::test
