// Printing on a fake device: page geometry, print rows, header and footer
// codes, the page drawn by the row painter, and the job's steps.
#include <gtest/gtest.h>

#include "platform/headless/FakePrintDevice.h"
#include "app/IniStore.h"
#include "support/TempDir.h"
#include "view/DateText.h"
#include "view/PrintJob.h"
#include "view/ViewTestSupport.h"

namespace kastrell::test {
namespace {

// 96 dpi device and screen: one twip is 1/15 pixel, 720 twips 48 pixels.
class PrintJobTest : public ViewTest {
 protected:
  // Each call replaces the previous job, so a reference from an earlier call dangles afterwards.
  // By default, the fixture's fake device supplies the capabilities and the measurer.
  PrintJob& Begin(bool selectionOnly = false, FakePrintDevice* device = nullptr) {
    job = std::make_unique<PrintJob>(session, settings, AppViewStyle().colours, 96, 0);
    FakePrintDevice& d = device ? *device : fake;
    job->BeginPrintJob(d.Caps(), d.Measurer(), selectionOnly);
    return *job;
  }
  // Prints on the fixture's fake device under a name derived from the document. The error text is
  // dropped and only success is returned.
  bool RunPrintJobOn(PrintJob& j) {
    std::string error;
    return RunPrintJob(j, fake, PrintJobName(session.Doc()), false, 1, 0, error);
  }
  // Builds "line1" to "lineN", numbered from one.
  std::vector<std::u16string> Lines(int n, const std::u16string& prefix = u"line") {
    std::vector<std::u16string> lines;
    for (int i = 1; i <= n; ++i) {
      const std::string s = std::to_string(i);
      lines.push_back(prefix + std::u16string(s.begin(), s.end()));
    }
    return lines;
  }
  // The text one printed row shows, at device coordinates.
  std::u16string RowText(RecordingCanvas& c, const PrintJob& j, int row) {
    // Row k of a page is drawn at OriginY plus k line heights.
    return c.RowText(j.OriginY() + row * j.Metrics().lineHeight);
  }

  PrintSettings settings;
  FakePrintDevice fake;
  std::unique_ptr<PrintJob> job;
};

TEST_F(PrintJobTest, PageGeometryFollowsMarginsEdgesAndHeaderRoom) {
  struct Case {
    const char* name;
    std::int32_t margin;  // all four, twips
    bool ignoreHeader;
    PixelRect margins;    // left, top, right, bottom in pixels
    std::int32_t width, lines;
  };
  // The expected numbers fit a 600 by 800 pixel sheet with a 20 pixel unprintable edge and 16
  // pixel rows. With 48 pixel margins raised by 32 for header and footer, the width is 600 - 96 =
  // 504 and the rows (800 - 160) / 16 = 40. Without header room there are (800 - 96) / 16 = 44
  // rows, and at the edges 560 pixels and 760 / 16 = 47 rows.
  const Case cases[] = {
      {"defaults: 48 px plus two text heights above and below", 720, false, {48, 80, 48, 80}, 504, 40},
      {"ignore header: margins not enlarged", 720, true, {48, 48, 48, 48}, 504, 44},
      {"zero margins rise to the unprintable edges", 0, true, {20, 20, 20, 20}, 560, 47},
      // 960 px each: they give way until one character and one line fit.
      {"margins wider than the sheet give way until text fits", kMaxMarginTwips, false, {278, 392, 278, 392}, 44, 1},
  };
  SetText(Lines(3));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settings.leftMargin = settings.rightMargin = settings.topMargin = settings.bottomMargin = c.margin;
    settings.ignoreHeader = c.ignoreHeader;
    PrintJob& j = Begin();
    EXPECT_EQ(j.Margins(), c.margins);
    EXPECT_EQ(j.PrintWidth(), c.width);
    EXPECT_EQ(j.LinesPerPage(), c.lines);
    // The origin is measured from the printable area's corner, hence the 20 pixel edge subtracted.
    EXPECT_EQ(j.OriginX(), c.margins.left - 20);
    EXPECT_EQ(j.OriginY(), c.margins.top - 20);
    EXPECT_GE(j.LinesPerPage(), 1);
  }
}

TEST_F(PrintJobTest, AnUnevenPrintableAreaRaisesTheFarMargins) {
  PrintDeviceCaps caps = FakePrintDevice::DefaultCaps();
  caps.offsetX = 10;        // 30 unprintable at the right
  caps.offsetY = 5;         // 55 at the bottom
  caps.printableHeight = 740;
  FakePrintDevice device(caps);
  settings.leftMargin = settings.rightMargin = settings.topMargin = settings.bottomMargin = 0;
  settings.ignoreHeader = true;
  SetText(Lines(3));
  PrintJob& j = Begin(false, &device);
  // With zero margins each margin equals its unprintable edge, so the origin sits at 0, 0 of the
  // printable area.
  EXPECT_EQ(j.Margins(), (PixelRect{10, 5, 30, 55}));
  EXPECT_EQ(j.OriginX(), 0);
  EXPECT_EQ(j.OriginY(), 0);
}

TEST_F(PrintJobTest, ReadSettingsClampsMarginsAndPageNumber) {
  TempDir dir;
  const std::string path = dir / "k.ini";
  std::unique_ptr<IniBuffer> ini = IniStore::Open(path);
  // The left margin is too small, the top margin and page number too large, so all three are
  // clamped. The right margin is left unset to show its default.
  IniStore::SetInt(ini.get(), u"Printing", u"Left Margin", -5);
  IniStore::SetInt(ini.get(), u"Printing", u"Top Margin", 99999);
  IniStore::SetInt(ini.get(), u"Printing", u"Page Number", 2000000000);
  IniStore::SetString(ini.get(), u"Printing", u"Footer", u"&p");
  GlobalOptions o;
  o.ignoreColor = true;
  const PrintSettings s = ReadPrintSettings(ini.get(), o);
  EXPECT_EQ(s.leftMargin, 0);
  EXPECT_EQ(s.topMargin, kMaxMarginTwips);
  EXPECT_EQ(s.rightMargin, 720);
  EXPECT_EQ(s.pageNumber, kMaxFirstPageNumber);
  EXPECT_EQ(s.footer, u"&p");
  EXPECT_EQ(s.header, u"&L&f&R&d &t");
  EXPECT_TRUE(s.ignoreColor);
  // Closed before the null read, which must yield the built-in defaults alone.
  IniStore::Close(std::move(ini));
  const PrintSettings d = ReadPrintSettings(nullptr, GlobalOptions{});
  EXPECT_EQ(d.footer, u"\u9875\u53F7: &p / &P");
  EXPECT_EQ(d.pageNumber, 1);
}

TEST_F(PrintJobTest, HeaderFooterCodes) {
  HeaderFooterValues v;
  v.fileName = u"a.c";
  v.fullPath = u"/w/a.c";
  v.date = u"D";
  v.time = u"T";
  v.saved = u"S";
  v.page = 3;
  v.total = 7;
  struct Case {
    const char16_t* format;
    HeaderFooterParts parts;
  };
  // &L, &C and &R switch the part, and text before any switch goes to the centre, as "mid" shows.
  // &f, &F, &d, &t, &p, &P and &s insert values, && gives one &, an unknown code such as &x
  // vanishes and a trailing & stays. &S gives nothing with these values.
  const Case cases[] = {
      {u"&L&f&R&d &t", {u"a.c", u"", u"D T"}},
      {u"\u9875\u53F7: &p / &P", {u"", u"\u9875\u53F7: 3 / 7", u""}},
      {u"&&p", {u"", u"&p", u""}},
      {u"a&xb", {u"", u"ab", u""}},
      {u"end&", {u"", u"end&", u""}},
      {u"mid&Lleft&Ccentre&Rright&F", {u"left", u"midcentre", u"right/w/a.c"}},
      {u"&s|&S", {u"", u"S|", u""}},
      {u"", {}},
  };
  for (const Case& c : cases) {
    // Only the format's length is traced, since a UTF-16 format is not printable as a std::string.
    SCOPED_TRACE(std::string(c.format, c.format + std::char_traits<char16_t>::length(c.format)).size());
    EXPECT_EQ(ExpandHeaderFooter(c.format, v), c.parts);
  }
}

TEST_F(PrintJobTest, PageNumberShiftsPageAndTotal) {
  settings.pageNumber = 5;
  SetText(Lines(50));  // two pages of 40 rows
  PrintJob& j = Begin();
  ASSERT_EQ(j.PageCount(), 2);
  const HeaderFooterParts p1 = ExpandHeaderFooter(j.FooterFormat(), j.ValuesOfPage(1));
  const HeaderFooterParts p2 = ExpandHeaderFooter(j.FooterFormat(), j.ValuesOfPage(2));
  // Numbering starts at 5, so the two pages show 5 and 6 and the total becomes 5 + 2 - 1 = 6.
  EXPECT_EQ(p1.centre, u"\u9875\u53F7: 5 / 6");
  EXPECT_EQ(p2.centre, u"\u9875\u53F7: 6 / 6");
}

TEST_F(PrintJobTest, WholeDocumentRowsAndPages) {
  SetText(Lines(85));
  PrintJob& j = Begin();
  EXPECT_EQ(j.Rows().size(), 85u);
  EXPECT_EQ(j.PageCount(), 3);  // 40 + 40 + 5
  EXPECT_EQ(j.Row(40).line, 40);
  EXPECT_EQ(j.PageFrame(2).firstRow, 40);
}

TEST_F(PrintJobTest, FormFeedStartsTheNextPage) {
  std::vector<std::u16string> lines = Lines(20);
  lines[9] = u"before\fafter";  // line 10
  SetText(lines);
  PrintJob& j = Begin();
  ASSERT_EQ(j.LinesPerPage(), 40);
  // Rows 0-8 lines 1-9, row 9 "before", blanks to the page's end, then "after".
  EXPECT_EQ(j.Row(9), (RowEntry{9, 0, 6}));
  EXPECT_EQ(j.Row(39), (RowEntry{9, 1, 0}));
  EXPECT_EQ(j.Row(40), (RowEntry{9, 7, 5}));
  EXPECT_EQ(j.Row(41).line, 10);
  EXPECT_EQ(j.PageCount(), 2);
  ASSERT_TRUE(RunPrintJobOn(j));
  RecordingCanvas& page2 = *fake.pages[1];
  // The first two units are the line number 10, so the text follows from the third.
  EXPECT_EQ(RowText(page2, j, 0).substr(2), u"after");
  // The blank rows that fill page 1 carry no line number.
  EXPECT_EQ(RowText(*fake.pages[0], j, 20), u"");
}

TEST_F(PrintJobTest, WrapAndPrintWrap) {
  const std::u16string longLine(100, u'x');  // 800 px: wider than the 504 px page
  SetText({u"short", longLine});
  // Line numbers are switched off so the whole print width holds text, and rows are rebuilt after
  // the options change.
  options.lineNumber = false;
  ApplyValues();
  session.Layout().RebuildRows();
  {
    PrintJob& j = Begin();
    EXPECT_EQ(j.Rows().size(), 2u) << "without wrap a long line is cut at the margin, not continued";
    RecordingCanvas canvas;
    j.PrintPage(canvas, 1);
    std::u16string drawn = RowText(canvas, j, 1);
    // A cut row may draw one partial unit past the margin, hence the 8 pixel slack.
    EXPECT_LE(drawn.size() * 8, std::size_t(j.PrintWidth()) + 8);
  }
  settings.printWrap = true;
  PrintJob& j = Begin();
  ASSERT_EQ(j.Rows().size(), 3u);
  // 504 / 8 = 63 units fit a row, leaving 100 - 63 = 37 for the second row.
  EXPECT_EQ(j.Row(1), (RowEntry{1, 0, 63}));  // 504 / 8
  EXPECT_EQ(j.Row(2), (RowEntry{1, 63, 37}));
}

TEST_F(PrintJobTest, WrapAtColumnPrintsThatColumn) {
  WrapAt(30);
  SetText({std::u16string(70, u'y')});
  PrintJob& j = Begin();
  EXPECT_TRUE(j.WrapsInColumns());
  // 70 units wrapped at column 30 give rows of 30, 30 and 10.
  ASSERT_EQ(j.Rows().size(), 3u);
  EXPECT_EQ(j.Row(0).count, 30);
  settings.printWrap = true;  // the page width wins
  // With print wrap, 63 units fit a row, so 70 units take 63 + 7, two rows.
  EXPECT_EQ(Begin().Rows().size(), 2u);
}

TEST_F(PrintJobTest, SelectionRows) {
  SetText({u"alpha beta", u"gamma", u"delta epsilon", u"z"});
  Selection& sel = session.Doc().Sel();
  struct Case {
    const char* name;
    std::function<void()> select;
    std::vector<RowEntry> rows;
  };
  const Case cases[] = {
      {"stream over lines", [&] { sel.SetStream({0, 6}, {2, 5}); }, {{0, 6, 4}, {1, 0, 5}, {2, 0, 5}}},
      {"stream inside a line", [&] { sel.SetStream({2, 6}, {2, 13}); }, {{2, 6, 7}}},
      {"column block past short lines",
       [&] {
         sel.Clear();
         sel.mode = SelectionMode::Column;
         sel.firstLine = 1;
         sel.lastLine = 3;
         sel.ranges = {{2, 5, 0}, {2, 7, 0}, {1, 1, 6}};
       },
       {{1, 2, 3}, {2, 2, 5}, {3, 1, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.select();
    PrintJob& j = Begin(true);
    EXPECT_EQ(j.Rows(), c.rows);
  }
  sel.Clear();
  EXPECT_EQ(Begin(true).Rows().size(), 4u) << "no selection: the whole document";
}

TEST_F(PrintJobTest, StreamSelectionWithFormFeedIsCut) {
  SetText({u"one\ftwo", u"three"});
  // The selection starts inside "one" and ends after "th" of "three".
  session.Doc().Sel().SetStream({0, 1}, {1, 2});
  PrintJob& j = Begin(true);
  ASSERT_GE(j.Rows().size(), 3u);
  EXPECT_EQ(j.Row(0), (RowEntry{0, 1, 2}));
  // The form feed at column 3 pushes "two" (column 4, 3 units) to the first row of the next page.
  EXPECT_EQ(j.Row(j.LinesPerPage()), (RowEntry{0, 4, 3}));
  EXPECT_EQ(j.Rows().back(), (RowEntry{1, 0, 2}));
}

TEST_F(PrintJobTest, PageShowsHeaderFooterNumbersAndText) {
  TempDir dir;
  // A real file gives the document the name shown in the header and used for the job.
  const std::string path = dir.Write("notes.txt", "x");
  session.Doc().SetPathName(path);
  LocalTime t;
  t.year = 2026;
  t.month = 3;
  t.day = 4;
  t.hour = 5;
  t.minute = 6;
  // The clock is pinned so the header's date and time are known.
  hp.clock.Set(t);
  settings.footer = u"Page &p of &P";
  // 100 lines give pages of 40, 40 and 20 rows.
  SetText(Lines(100));
  PrintJob& j = Begin();
  ASSERT_EQ(j.PageCount(), 3);
  ASSERT_TRUE(RunPrintJobOn(j));
  ASSERT_EQ(fake.pages.size(), 3u);
  RecordingCanvas& p3 = *fake.pages[2];
  const std::int32_t lh = j.Metrics().lineHeight;
  // The header row is two line heights above the text's origin, and the footer row is one line
  // height below the 40 text rows.
  const std::int32_t headerTop = j.OriginY() - 2 * lh, footerTop = j.OriginY() + 40 * lh + lh;
  const std::u16string header = p3.RowText(headerTop);
  EXPECT_EQ(header.substr(0, 9), u"notes.txt");
  const std::string locale = TimeLocaleName();
  // Date and time are formatted through the system's locale functions, so the test does not fix
  // their spelling.
  const std::u16string when = SystemDateText(DateKind::Date, t, locale) + u" " + SystemDateText(DateKind::Time, t, locale);
  EXPECT_EQ(header.substr(header.size() - when.size()), when);
  EXPECT_EQ(p3.RowText(footerTop), u"Page 3 of 3");
  // Page 3 starts with line 81: its number, then its text after the gutter.
  EXPECT_EQ(RowText(p3, j, 0), u"81line81");
  const auto number = p3.UnitOfRow(j.OriginY(), 0);
  ASSERT_TRUE(number);
  EXPECT_GE(number->x, j.OriginX());
  // Separators under the header and above the footer; no backgrounds on paper.
  EXPECT_EQ(p3.Count(CanvasOpKind::Line), 2u);
  EXPECT_EQ(p3.Count(CanvasOpKind::Fill), 0u);
  EXPECT_EQ(fake.jobName, u"notes.txt");
}

TEST_F(PrintJobTest, GutterIsMeasuredWithThePrintFont) {
  SetText(Lines(120));  // three digits
  // A print font 12 pixels wide and 20 high, unlike the screen's cell.
  FakePrintDevice wide(FakePrintDevice::DefaultCaps(), 12, 20);
  PrintJob& j = Begin(false, &wide);
  const PaintFrame f = j.PageFrame(1);
  // Three digits at 12 pixels plus 10 pixels before them give 46; the text begins 10 pixels
  // further on.
  EXPECT_EQ(f.gutterRight, 10 + 3 * 12);
  EXPECT_EQ(f.textLeft, 10 + 3 * 12 + 10);
  RecordingCanvas canvas(12, 20);
  j.PrintPage(canvas, 1);
  const auto units = canvas.RowUnits(j.OriginY());
  ASSERT_FALSE(units.empty());
  // "1" of the number ends before the text's "l".
  std::int32_t textX = -1, numberEnd = -1;
  for (const DrawnUnit& u : units) {
    if (u.unit == u'l' && textX < 0) textX = u.x;
    // numberEnd keeps the right edge of the last '1' drawn before the first 'l', which belongs to
    // the line number.
    if (u.unit == u'1' && textX < 0) numberEnd = u.x + 12;
  }
  EXPECT_LE(numberEnd, textX);
  EXPECT_EQ(textX, j.OriginX() + f.textLeft);
  // The screen's font and rows are untouched by the job.
  EXPECT_EQ(AppEditorFont().Metrics().averageWidth, kCell);
  EXPECT_EQ(session.Layout().UnitWidth(u'x'), kCell);
}

TEST_F(PrintJobTest, IgnoreColorPrintsBlackWithoutLinks) {
  SetText({u"see http://example.org now"});
  // The view style is shared, so its colours are saved here and restored at the end.
  const ColourSlots saved = AppViewStyle().colours;
  AppViewStyle().colours[ColourSlot::Url].foreground = 0xFF0000;
  AppViewStyle().colours[ColourSlot::Text].foreground = 0x123456;
  AppViewStyle().colours[ColourSlot::Text].background = 0x000000;
  {
    PrintJob& j = Begin();
    RecordingCanvas canvas;
    j.PrintPage(canvas, 1);
    bool url = false;
    for (const DrawnUnit& u : canvas.RowUnits(j.OriginY()))
      if (u.unit == u'h') url = u.colour == 0xFF0000;
    EXPECT_TRUE(url) << "links keep their colour by default";
  }
  settings.ignoreColor = true;
  PrintJob& j = Begin();
  RecordingCanvas canvas;
  j.PrintPage(canvas, 1);
  for (const DrawnUnit& u : canvas.RowUnits(j.OriginY())) {
    EXPECT_EQ(u.colour, 0u) << char(u.unit);
    // The link font is dropped too: every unit uses the editor font.
    EXPECT_EQ(u.font, CanvasFont::Editor);
  }
  for (const CanvasOp& op : canvas.OpsOf(CanvasOpKind::Line)) EXPECT_EQ(op.colour, 0u);
  AppViewStyle().colours = saved;
}

TEST_F(PrintJobTest, NoSeparatorAndPreviewFrame) {
  SetText(Lines(3));
  settings.separator = false;
  settings.drawMargin = true;
  PrintJob& j = Begin();
  RecordingCanvas printed;
  j.PrintPage(printed, 1);
  EXPECT_EQ(printed.Count(CanvasOpKind::Line), 0u);
  RecordingCanvas preview;
  j.PrintPage(preview, 1, true);
  // Two rules at the text's top and bottom, four sides of the frame.
  EXPECT_EQ(preview.Count(CanvasOpKind::Line), 6u);
}

TEST_F(PrintJobTest, DeviceFailuresAreReported) {
  SetText(Lines(90));
  struct Case {
    const char* name;
    std::function<void(FakePrintDevice&)> arrange;
    std::size_t pages;
  };
  const Case cases[] = {
      {"the job cannot start", [](FakePrintDevice& d) { d.failBegin = true; }, 0},
      {"the second page cannot start", [](FakePrintDevice& d) { d.failPage = 1; }, 1},
      {"the end fails (file not written)", [](FakePrintDevice& d) { d.failEnd = true; }, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePrintDevice device;
    // Each case gets a fresh device armed with one failure.
    c.arrange(device);
    PrintJob j(session, settings, AppViewStyle().colours, 96, 0);
    std::string error;
    EXPECT_FALSE(RunPrintJob(j, device, u"job", false, 1, 0, error));
    EXPECT_EQ(error, "the fake printer failed");
    // 90 lines make 40 + 40 + 10, three pages. A failing start prints none, a failing second page
    // leaves one, and a failing end still leaves all three.
    EXPECT_EQ(device.pages.size(), c.pages);
    // No job is left counted as running after a failure.
    EXPECT_EQ(RunningPrintJobs(), 0);
  }
  FakePrintDevice device;
  PrintJob j(session, settings, AppViewStyle().colours, 96, 0);
  std::string error;
  // With a page range given, only one page of the three is printed.
  EXPECT_TRUE(RunPrintJob(j, device, u"job", false, 2, 2, error));
  EXPECT_EQ(device.pages.size(), 1u) << "a page range prints only its pages";
}

}  // namespace
}  // namespace kastrell::test
