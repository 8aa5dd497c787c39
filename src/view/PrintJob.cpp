/*
 * Prepares and draws the printed pages of a document or its selection. ReadPrintSettings fills the
 * settings. BeginPrintJob then measures the print font, sizes the gutter and takes the date, time
 * and file time. SetupPrintPage fits the margins to the device, and BuildPrintRows cuts the text
 * into rows. PrintJob is also the painter's layout and wrap measure, so PrintPage hands one page's
 * slice of rows to ViewPainter through an offset canvas and adds the header and footer. A
 * file-wide counter is raised by BeginPrintJob and lowered by EndPrintJob or the destructor, and
 * RunPrintJob chains begin, pages and end on a device.
 */
#include "view/PrintJob.h"

#include <algorithm>

#include "app/GlobalOptions.h"
#include "app/IniStore.h"
#include "platform/FileSystem.h"
#include "platform/Platform.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "platform/Utf.h"
#include "text/CMyEditDoc.h"
#include "view/DateText.h"
#include "view/DocumentSession.h"

namespace kastrell {

namespace {

constexpr std::u16string_view kPrinting = u"Printing";
// Counts jobs whose running_ flag is set; a job adds at most one, however often BeginPrintJob runs
// on it.
int runningJobs = 0;

// value * mul / div in 64 bits, rounded to nearest with halves away from zero, then clamped to
// int32; a zero divisor yields 0. Example: (720, 600, 1440) gives p = 432000 and (432000 + 720) /
// 1440 = 300.
std::int32_t MulDiv(std::int64_t value, std::int64_t mul, std::int64_t div) {
  if (div == 0) return 0;
  const std::int64_t p = value * mul;
  const std::int64_t q = (p >= 0 ? p + div / 2 : p - div / 2) / div;
  return std::int32_t(std::clamp<std::int64_t>(q, INT32_MIN, INT32_MAX));
}

// Keeps what follows the last '/', or the whole path when it has none.
std::u16string FileNameOf(const std::string& path) {
  if (path.empty()) return {};
  const std::size_t slash = path.find_last_of('/');
  return Utf8ToUtf16(slash == std::string::npos ? path : path.substr(slash + 1));
}

}  // namespace

PrintSettings ReadPrintSettings(const IniBuffer* ini, const GlobalOptions& options) {
  PrintSettings s;
  // A missing margin key means 720 twips, half an inch; a stored value is clamped to
  // 0..kMaxMarginTwips.
  auto margin = [&](std::u16string_view key) {
    return std::clamp(IniStore::GetInt(ini, kPrinting, key, 720), 0, kMaxMarginTwips);
  };
  s.leftMargin = margin(u"Left Margin");
  s.rightMargin = margin(u"Right Margin");
  s.topMargin = margin(u"Top Margin");
  s.bottomMargin = margin(u"Bottom Margin");
  s.ignoreHeader = IniStore::GetInt(ini, kPrinting, u"Ignore Header", 0) != 0;
  // Without the key the header keeps the PrintSettings default.
  if (auto h = IniStore::GetString(ini, kPrinting, u"Header")) s.header = *h;
  // The default footer speaks the interface's language.
  s.footer = IniStore::GetString(ini, kPrinting, u"Footer").value_or(Utf8ToUtf16(LoadString(ids::kPrintFooterDefault)));
  s.pageNumber = std::clamp(IniStore::GetInt(ini, kPrinting, u"Page Number", 1), 0, kMaxFirstPageNumber);
  s.drawMargin = options.drawMargin;
  s.ignoreColor = options.ignoreColor;
  s.printWrap = options.printWrap;
  s.separator = options.separator;
  return s;
}

// part points at the piece that receives output and starts at centre. Example: "&Lx&R&p" on page 3
// gives left "x" and right "3", with centre empty.
HeaderFooterParts ExpandHeaderFooter(std::u16string_view format, const HeaderFooterValues& v) {
  HeaderFooterParts parts;
  std::u16string* part = &parts.centre;
  // to_string yields only ASCII digits and '-', so widening each char to char16_t is exact.
  auto number = [](std::int64_t n) {
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
  };
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char16_t u = format[i];
    if (u != u'&') {
      part->push_back(u);
      continue;
    }
    if (i + 1 >= format.size()) {
      part->push_back(u);  // an "&" at the end is printed as is
      break;
    }
    // The pre-increment consumes the code, and the loop's ++i then steps past it.
    switch (format[++i]) {
      case u'L': part = &parts.left; break;
      case u'C': part = &parts.centre; break;
      case u'R': part = &parts.right; break;
      case u'f': *part += v.fileName; break;
      case u'F': *part += v.fullPath; break;
      case u'p': *part += number(v.page); break;
      case u'P': *part += number(v.total); break;
      case u'd': *part += v.date; break;
      case u't': *part += v.time; break;
      case u's': *part += v.saved; break;
      case u'&': part->push_back(u'&'); break;
      default: break;  // an unknown code is dropped with its "&"
    }
  }
  return parts;
}

std::u16string PrintJobName(const CMyEditDoc& doc) {
  std::u16string name = FileNameOf(doc.PathName());
  return name.empty() ? Utf8ToUtf16(doc.Title()) : name;
}

int RunningPrintJobs() { return runningJobs; }

// screenDpiX is floored at 1 because Scaled divides by it.
PrintJob::PrintJob(DocumentSession& session, const PrintSettings& settings, const ColourSlots& colours,
                   std::int32_t screenDpiX, std::int32_t lineSpacePercent)
    : session_(session), settings_(settings), colours_(colours), screenDpiX_(std::max(screenDpiX, 1)),
      lineSpace_(lineSpacePercent) {
  // Paper is white whatever the screen's background; "Ignore Color" prints black.
  colours_[ColourSlot::Text].background = 0xFFFFFF;
  colours_[ColourSlot::LineNumber].background = 0xFFFFFF;
  // Only the text and line-number slots are recoloured; every other slot keeps its screen colours.
  if (settings_.ignoreColor) {
    colours_[ColourSlot::Text].foreground = 0;
    colours_[ColourSlot::LineNumber].foreground = 0;
  }
}

// Ends a job still running so that the file-wide counter is lowered.
PrintJob::~PrintJob() {
  if (running_) EndPrintJob();
}

// Screen pixels to device pixels. Example: Scaled(10) with the screen at 96 and the device at 600
// gives (6000 + 48) / 96 = 63.
std::int32_t PrintJob::Scaled(std::int32_t screenPixels) const { return MulDiv(screenPixels, caps_.dpiX, screenDpiX_); }

// The order matters. The font comes first because its metrics feed the paint objects, tab width
// and gutter. The gutter must be known before SetupPrintPage uses textLeft_. The page must be set
// before BuildPrintRows reads its wrap limit and row count.
void PrintJob::BeginPrintJob(const PrintDeviceCaps& caps, const FontMeasurer& printFont, bool selectionOnly) {
  font_.Apply(printFont, lineSpace_);
  caps_ = caps;
  // Floored at 1 so that Scaled and the margin conversion never multiply by zero or a negative.
  caps_.dpiX = std::max(caps_.dpiX, 1);
  caps_.dpiY = std::max(caps_.dpiY, 1);
  const FontMetrics& m = font_.Metrics();
  derived_ = DerivePaintObjects(colours_, m.lineHeight, m.extraSpacing, m.descent, m.underlinePosition);
  // The active-line highlight belongs to the screen and is never printed.
  derived_.activeLineEnabled = false;
  const DocumentLayout& layout = session_.Layout();
  tabSize_ = std::max(layout.TabSize(), 1);
  // In device pixels: a tab size of 8 and a space 30 pixels wide give 240.
  tabWidth_ = tabSize_ * std::max(m.spaceWidth, 1);
  autoIndent_ = layout.AutoIndent();
  // "Print Wrap" wraps at the page width whatever the document does.
  wordWrap_ = layout.WordWrap() || settings_.printWrap;
  // Column wrapping holds only when the document wraps at a column and "Print Wrap" is off;
  // otherwise any wrap is at the page width.
  wrapColumns_ = layout.WordWrap() && layout.WrapAtColumn() && !settings_.printWrap;

  // The gutter as the screen has it (numbers, 10-pixel spacing, the gap),
  // with the numbers measured in the print font.
  if (layout.ShowLineNumbers()) {
    std::int32_t digits = 1;
    // Digits of the line count: 12345 lines give 5.
    for (std::int64_t n = session_.Doc().Buffer().LineCount(); n >= 10; n /= 10) ++digits;
    // The width of the numbers is scaled 10 pixels plus one print-font '0' per digit; text starts
    // a further scaled 10 pixels to the right.
    const std::int32_t numbers = Scaled(10) + font_.UnitWidth(u'0') * digits;
    gutterRight_ = numbers;
    gutterWidth_ = numbers + 10;  // the painter draws numbers ending 10 pixels left of it
    textLeft_ = numbers + Scaled(10);
  } else {
    gutterWidth_ = gutterRight_ = textLeft_ = 0;
  }

  // Without a clock the date and time come from a default LocalTime.
  const LocalTime now = CurrentPlatform().clock ? CurrentPlatform().clock->Now() : LocalTime{};
  const std::string locale = TimeLocaleName();
  date_ = SystemDateText(DateKind::Date, now, locale);
  time_ = SystemDateText(DateKind::Time, now, locale);
  saved_.clear();
  const std::string& path = session_.Doc().PathName();
  FileInfo info;
  // saved_ is filled only when there is a path and a file system, Stat returns zero and the file
  // is not Missing; otherwise "&s" expands to nothing.
  if (!path.empty() && CurrentPlatform().files && !CurrentPlatform().files->Stat(path, info) &&
      info.kind != FileKind::Missing) {
    // Nanoseconds to whole seconds.
    const LocalTime t = LocalTimeOf(info.mtimeNs / 1000000000);
    saved_ = SystemDateText(DateKind::Date, t, locale) + u" " + SystemDateText(DateKind::Time, t, locale);
  }

  // SetupPrintPage stores caps_ again and reads the font, gutter and wrap flags set above.
  SetupPrintPage(caps);
  formFeeds_ = session_.Doc().Buffer().HasFormFeed();
  BuildPrintRows(selectionOnly);
  // The guard keeps a repeated BeginPrintJob on a running job from counting it twice.
  if (!running_) ++runningJobs;
  running_ = true;
}

// Twips become device pixels at 1440 per inch (720 at 600 dpi gives 300), and no margin is smaller
// than its unprintable edge. Example: width 5100, offset 100 and printable width 4800 give a right
// edge of max(100, 200) = 200.
void PrintJob::SetupPrintPage(const PrintDeviceCaps& caps) {
  caps_ = caps;
  caps_.dpiX = std::max(caps_.dpiX, 1);
  caps_.dpiY = std::max(caps_.dpiY, 1);
  header_ = settings_.ignoreHeader ? std::u16string() : settings_.header;
  footer_ = settings_.ignoreHeader ? std::u16string() : settings_.footer;
  const FontMetrics& m = font_.Metrics();
  const std::int32_t W = caps_.physicalWidth, H = caps_.physicalHeight;
  const std::int32_t ox = caps_.offsetX, oy = caps_.offsetY;
  const std::int32_t edgeRight = std::max(ox, W - ox - caps_.printableWidth);
  const std::int32_t edgeBottom = std::max(oy, H - oy - caps_.printableHeight);
  left_ = std::max(MulDiv(settings_.leftMargin, caps_.dpiX, 1440), ox);
  right_ = std::max(MulDiv(settings_.rightMargin, caps_.dpiX, 1440), edgeRight);
  top_ = std::max(MulDiv(settings_.topMargin, caps_.dpiY, 1440), oy);
  bottom_ = std::max(MulDiv(settings_.bottomMargin, caps_.dpiY, 1440), edgeBottom);
  // The header and footer each reserve twice this height: one line of text and one line of space.
  const std::int32_t textHeight = std::max(m.lineHeight - m.extraSpacing, 1);
  const std::int32_t lh = std::max(m.lineHeight, 1);

  // Margins that leave no room for one character (after the gutter) or one
  // line (with the header and footer) give way down to the unprintable
  // edges, then the header and footer go: a page always shows text.
  const std::int32_t needWidth = textLeft_ + std::max(m.maxWidth, m.averageWidth);
  // Takes up to half the lack (rounded up) from a, down to aMin, then the rest from b, down to
  // bMin, then whatever is still missing from a. Example: a 300/100, b 300/200, lack 250: a gives
  // 125, b gives 100, a gives 25 more, leaving a 150 and b 200.
  auto shrink = [](std::int32_t& a, std::int32_t aMin, std::int32_t& b, std::int32_t bMin, std::int32_t lack) {
    const std::int32_t fromA = std::min(std::max(a - aMin, 0), (lack + 1) / 2);
    a -= fromA;
    lack -= fromA;
    const std::int32_t fromB = std::min(std::max(b - bMin, 0), lack);
    b -= fromB;
    lack -= fromB;
    const std::int32_t more = std::min(std::max(a - aMin, 0), lack);
    a -= more;
  };
  if (W - left_ - right_ < needWidth) shrink(left_, ox, right_, edgeRight, needWidth - (W - left_ - right_));
  auto room = [&] {
    return (header_.empty() ? 0 : 2 * textHeight) + (footer_.empty() ? 0 : 2 * textHeight);
  };
  if (H - top_ - bottom_ - room() < lh) shrink(top_, oy, bottom_, edgeBottom, lh - (H - top_ - bottom_ - room()));
  // If even the unprintable edges leave no room for one line, both the header and the footer are
  // dropped.
  if (H - top_ - bottom_ - room() < lh) header_.clear(), footer_.clear();
  // The reserve goes into the margins only now, so Margins() and the origin already include the
  // header and footer room.
  if (!header_.empty()) top_ += 2 * textHeight;
  if (!footer_.empty()) bottom_ += 2 * textHeight;

  printWidth_ = std::max(W - left_ - right_, 1);
  // At least one row per page, even on a page too short for it.
  linesPerPage_ = std::max((H - top_ - bottom_) / lh, 1);
  // The device canvas starts at the printable area, so the physical offsets are subtracted.
  originX_ = left_ - ox;
  originY_ = top_ - oy;
  // The limit is in columns in column mode and in pixels right of the gutter otherwise; RowStartX
  // converts between the two.
  if (wrapColumns_) {
    printWrapLimit_ = std::max(session_.Layout().WrapColumn(), 1);
  } else {
    printWrapLimit_ = std::max<std::int64_t>(printWidth_ - textLeft_, 1);
  }
}

// lastUnit is clamped to the last line's length. Lines that neither wrap nor may hold a form feed
// become one row each; others go to CutLineRows, which measures through this job and appends to
// rows_.
void PrintJob::CutRange(std::int32_t firstLine, std::int32_t firstUnit, std::int32_t lastLine, std::int32_t lastUnit,
                        const WrapRules& rules) {
  const TextBuffer& b = session_.Doc().Buffer();
  for (std::int32_t l = firstLine; l <= lastLine; ++l) {
    const std::u16string_view text = b.LineView(l);
    const std::int32_t from = l == firstLine ? firstUnit : 0;
    const std::int32_t to = l == lastLine ? std::min<std::int32_t>(lastUnit, std::int32_t(text.size()))
                                          : std::int32_t(text.size());
    if (!wordWrap_ && !rules.formFeeds) {
      // A range whose end falls before its start yields an empty row rather than a negative count.
      rows_.push_back(RowEntry{l, from, std::max(to - from, 0)});
      continue;
    }
    CutLineRows(text, l, from, to, rules, *this, rows_);
  }
}

// A column selection gives one unwrapped row per selected line, clamped to the line and stopped at
// the buffer's end. A stream selection is clamped with ClampPos. Anything else prints the whole
// document.
void PrintJob::BuildPrintRows(bool selectionOnly) {
  rows_.clear();
  const CMyEditDoc& doc = session_.Doc();
  const TextBuffer& b = doc.Buffer();
  WrapRules rules;
  rules.columnMode = wrapColumns_;
  // Without wrap every line is one row, cut at the page's edge when drawn.
  rules.limit = wordWrap_ ? printWrapLimit_ : std::int64_t(1) << 60;
  // Auto indent only shapes continuation rows, so it is off without wrap.
  rules.autoIndent = autoIndent_ && wordWrap_;
  rules.formFeeds = formFeeds_;
  rules.linesPerPage = linesPerPage_;
  const Selection& sel = doc.Sel();
  if (selectionOnly && sel.IsColumn()) {
    for (std::size_t i = 0; i < sel.ranges.size(); ++i) {
      const std::int32_t line = sel.firstLine + std::int32_t(i);
      if (line >= b.LineCount()) break;
      const std::int32_t n = b.LineLength(line);
      const std::int32_t s = std::clamp(sel.ranges[i].start, 0, n);
      // The end is clamped no lower than the start, so the count is never negative.
      const std::int32_t e = std::clamp(sel.ranges[i].end, s, n);
      rows_.push_back(RowEntry{line, s, e - s});
    }
  } else if (selectionOnly && sel.IsStream()) {
    const TextPos s = b.ClampPos(sel.start), e = b.ClampPos(sel.end);
    if (!wordWrap_ && !formFeeds_) {
      for (std::int32_t l = s.line; l <= e.line; ++l) {
        const std::int32_t from = l == s.line ? s.column : 0;
        const std::int32_t to = l == e.line ? e.column : b.LineLength(l);
        rows_.push_back(RowEntry{l, from, std::max(to - from, 0)});
      }
    } else {
      CutRange(s.line, s.column, e.line, e.column, rules);
    }
  } else {
    const std::int32_t last = b.LineCount() - 1;
    // One entry per line is the least the cut can produce.
    rows_.reserve(std::size_t(b.LineCount()));
    CutRange(0, 0, last, b.LineLength(last), rules);
  }
}

// Rows divided by rows per page, rounded up, and at least 1 with no rows: 130 rows at 60 per page
// give 3.
std::int32_t PrintJob::PageCount() const {
  const std::int64_t lpp = std::max(linesPerPage_, 1);
  return std::int32_t(std::max<std::int64_t>((std::int64_t(rows_.size()) + lpp - 1) / lpp, 1));
}

RowEntry PrintJob::Row(std::int64_t row) const {
  if (row < 0 || row >= std::int64_t(rows_.size())) return RowEntry{0, 0, 0};
  return rows_[std::size_t(row)];
}

std::int64_t PrintJob::RowOf(TextPos pos) const {
  // Rows are ordered by line and start. upper_bound finds the first row starting after pos, and
  // the one before it holds pos. Example: rows (5,0), (5,80), (6,0) and pos (5,100) give index 1;
  // a position before every row gives 0.
  auto it = std::upper_bound(rows_.begin(), rows_.end(), pos, [](TextPos p, const RowEntry& r) {
    return p.line < r.line || (p.line == r.line && p.column < r.start);
  });
  return it == rows_.begin() ? 0 : std::int64_t(it - rows_.begin()) - 1;
}

// Only continuation rows (start > 0) of auto-indented wrapped text are shifted. They start at the
// line's leading whitespace width, unless that would reach the wrap limit. In column mode the
// limit is turned into pixels through the space width.
std::int64_t PrintJob::RowStartX(const RowEntry& row) const {
  if (row.start <= 0 || !autoIndent_ || !wordWrap_) return 0;
  if (row.count == 0) return 0;
  const std::int64_t lead = LeadingPixels(row.line);
  const std::int64_t limit = wrapColumns_ ? printWrapLimit_ * font_.Metrics().spaceWidth : printWrapLimit_;
  return lead < limit ? lead : 0;
}

std::int32_t PrintJob::Advance(const char16_t* text, std::int32_t i, std::int32_t n, std::int64_t x) const {
  if (text[i] == u'\t') {
    const std::int64_t stop = std::max(tabWidth_, 1);
    // To the next multiple of tabWidth_; the double modulo keeps it right for negative x. Example:
    // 240-pixel stops at x = 100 give 140.
    return std::int32_t(stop - ((x % stop) + stop) % stop);
  }
  if (text[i] == u'\f') return 0;  // a form feed is a page break, not a glyph
  return font_.Advance(text, i, n);
}

std::int32_t PrintJob::ColumnAdvance(const char16_t* text, std::int32_t i, std::int32_t n, std::int64_t col) const {
  const char16_t u = text[i];
  if (u == u'\t') {
    const std::int64_t stop = std::max(tabSize_, 1);
    return std::int32_t(stop - ((col % stop) + stop) % stop);
  }
  // The low half of a surrogate pair adds nothing, so a pair counts as one character; wide units
  // take two columns.
  if (IsLowSurrogateUnit(u) && i > 0 && IsHighSurrogateUnit(text[i - 1])) return 0;
  (void)n;
  return font_.IsWide(u) ? 2 : 1;
}

// Walks the line's leading spaces and tabs in pixels and stops at the first other unit; tabs go to
// the next stop.
std::int32_t PrintJob::LeadingPixels(std::int32_t line) const {
  const std::u16string_view text = session_.Doc().Buffer().LineView(line);
  std::int64_t x = 0;
  for (char16_t u : text) {
    if (u == u' ') x += font_.Metrics().spaceWidth;
    else if (u == u'\t') x += tabWidth_ - x % std::max(tabWidth_, 1);
    else break;
  }
  return std::int32_t(std::min<std::int64_t>(x, INT32_MAX));
}

// The same walk in columns: "  \tx" with a tab size of 8 gives 2 and then 8.
std::int32_t PrintJob::LeadingColumns(std::int32_t line) const {
  const std::u16string_view text = session_.Doc().Buffer().LineView(line);
  std::int64_t col = 0;
  for (char16_t u : text) {
    if (u == u' ') ++col;
    else if (u == u'\t') col += tabSize_ - col % std::max(tabSize_, 1);
    else break;
  }
  return std::int32_t(std::min<std::int64_t>(col, INT32_MAX));
}

HeaderFooterValues PrintJob::ValuesOfPage(std::int32_t page) const {
  HeaderFooterValues v;
  const std::string& path = session_.Doc().PathName();
  v.fileName = FileNameOf(path);
  v.fullPath = Utf8ToUtf16(path);
  v.date = date_;
  v.time = time_;
  v.saved = saved_;
  // Page numbers count from the configured first number: with 5, page 2 prints 6 and the total is
  // PageCount() + 4.
  v.page = std::int64_t(page) + settings_.pageNumber - 1;
  v.total = std::int64_t(PageCount()) + settings_.pageNumber - 1;
  return v;
}

// Built fresh for each page. The job is the layout, so the painter reads rows_, and the
// screen-only decorations (invisibles, brace match, indicator, caret, folding) are off. const_cast
// is needed only because the frame's pointers are non-const.
PaintFrame PrintJob::PageFrame(std::int32_t page) const {
  const FontMetrics& m = font_.Metrics();
  const DocumentSession& s = session_;
  PaintFrame f;
  f.printPass = true;
  f.buffer = const_cast<TextBuffer*>(&s.Doc().Buffer());
  f.highlighter = const_cast<Highlighter*>(&s.Highlight());
  // Syntax colours are used only without "Ignore Color" and when the highlighter scans or the
  // document is a description file.
  f.highlighted = !settings_.ignoreColor && (s.Highlight().Scanning() || s.Doc().descriptionFile);
  f.layout = this;
  f.colours = &colours_;
  f.derived = &derived_;
  f.options.invisibles = false;
  f.options.lineBreaks = false;
  f.options.urlHilite = !settings_.ignoreColor;
  f.options.matchingBrace = false;
  f.options.indicator = false;
  f.lineHeight = std::max(m.lineHeight, 1);
  f.extraSpacing = m.extraSpacing;
  f.averageWidth = std::max(m.averageWidth, 1);
  f.ansiCharset = m.ansiCharset;
  f.clientWidth = printWidth_;
  f.clientHeight = linesPerPage_ * f.lineHeight;
  f.rulerHeight = 0;
  f.gutterWidth = gutterWidth_;
  f.gutterRight = gutterRight_;
  f.textLeft = textLeft_;
  // Page numbers below 1 are treated as page 1; each page starts linesPerPage_ rows after the one
  // before.
  f.firstRow = std::int64_t(std::max(page, 1) - 1) * linesPerPage_;
  f.hScroll = 0;
  f.wordWrap = wordWrap_;
  f.folding = false;
  f.showLineNumbers = s.Layout().ShowLineNumbers();
  f.focused = false;
  f.activePane = false;
  f.caretRow = -1;
  // Mixes the font generation with the tab width, so a change to either gives another stamp.
  f.layoutStamp = font_.Generation() * 1000003u + std::uint64_t(tabWidth_);
  return f;
}

namespace {

// Moves everything drawn by (dx, dy): the device origin at the text origin.
class OffsetCanvas final : public Canvas {
 public:
  OffsetCanvas(Canvas& to, std::int32_t dx, std::int32_t dy) : to_(to), dx_(dx), dy_(dy) {}
  void FillRect(const PixelRect& r, Colour c) override { to_.FillRect(Move(r), c); }
  void DrawUnits(std::int32_t top, const char16_t* units, const std::int32_t* xs, std::int32_t count, Colour colour,
                 CanvasFont font, const PixelRect& clip) override {
    // The positions are copied into a reused member buffer so that the caller's array is never
    // altered.
    xs_.assign(xs, xs + count);
    for (std::int32_t& x : xs_) x += dx_;
    to_.DrawUnits(top + dy_, units, xs_.data(), count, colour, font, Move(clip));
  }
  void DrawLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, Colour c) override {
    to_.DrawLine(x1 + dx_, y1 + dy_, x2 + dx_, y2 + dy_, c);
  }
  void DrawRectangle(const PixelRect& r, Colour pen, Colour brush) override { to_.DrawRectangle(Move(r), pen, brush); }
  void InvertRect(const PixelRect& r) override { to_.InvertRect(Move(r)); }

 private:
  PixelRect Move(PixelRect r) const { return PixelRect{r.left + dx_, r.top + dy_, r.right + dx_, r.bottom + dy_}; }
  Canvas& to_;
  std::int32_t dx_, dy_;
  std::vector<std::int32_t> xs_;
};

}  // namespace

void PrintJob::PrintPage(Canvas& device, std::int32_t page, bool framed) {
  OffsetCanvas canvas(device, originX_, originY_);
  const PaintFrame f = PageFrame(page);
  // The text area in origin coordinates: the header is drawn above y = 0 and the footer below
  // area.bottom, in the room reserved in the margins.
  const PixelRect area{0, 0, printWidth_, linesPerPage_ * f.lineHeight};
  ViewPainter painter(session_.Doc().Buffer());
  painter.PaintRows(canvas, f, area);
  DrawHeaderFooter(canvas, 0, 0, printWidth_, true, page);
  DrawHeaderFooter(canvas, 0, area.bottom, printWidth_, false, page);
  // When a header or footer is present, a rule is drawn at its edge and the frame grows by its
  // reserve to enclose it; the four lines then close the rectangle.
  if (framed && settings_.drawMargin) {
    const std::int32_t textHeight = std::max(f.lineHeight - f.extraSpacing, 1);
    const Colour ink = colours_.Fg(ColourSlot::Text);
    std::int32_t top = 0, bottom = area.bottom;
    if (!header_.empty()) {
      canvas.DrawLine(0, top, printWidth_ - 1, top, ink);
      top -= 2 * textHeight;
    }
    if (!footer_.empty()) {
      canvas.DrawLine(0, bottom, printWidth_ - 1, bottom, ink);
      bottom += 2 * textHeight;
    }
    canvas.DrawLine(0, top, printWidth_ - 1, top, ink);
    canvas.DrawLine(printWidth_ - 1, top, printWidth_ - 1, bottom, ink);
    canvas.DrawLine(printWidth_ - 1, bottom, 0, bottom, ink);
    canvas.DrawLine(0, bottom, 0, top, ink);
  }
}

// xs gets one start per unit plus a final entry, so xs.back() is the string's whole width.
void PrintJob::TextWidthOf(const std::u16string& s, std::vector<std::int32_t>& xs, std::int32_t x) const {
  xs.resize(s.size());
  const std::int32_t n = std::int32_t(s.size());
  for (std::int32_t i = 0; i < n; ++i) {
    xs[std::size_t(i)] = x;
    x += font_.Advance(s.data(), i, n);
  }
  xs.push_back(x);
}

void PrintJob::DrawHeaderFooter(Canvas& canvas, std::int32_t x, std::int32_t y, std::int32_t width, bool isHeader,
                                std::int32_t page) {
  const std::u16string& format = isHeader ? header_ : footer_;
  if (format.empty()) return;
  const FontMetrics& m = font_.Metrics();
  const std::int32_t textHeight = std::max(m.lineHeight - m.extraSpacing, 1);
  // For a text height of 50 and y = 0 the header band is -100..-50, a blank line above the text;
  // the footer band starts one text height below y.
  const std::int32_t top = isHeader ? y - 2 * textHeight : y + textHeight;
  const Colour ink = colours_.Fg(ColourSlot::Text);
  const HeaderFooterParts parts = ExpandHeaderFooter(format, ValuesOfPage(page));
  const PixelRect clip{x, top, x + width, top + textHeight};
  std::vector<std::int32_t> xs;
  auto draw = [&](const std::u16string& s, int align) {
    if (s.empty()) return;
    TextWidthOf(s, xs, 0);
    const std::int32_t w = xs.back();
    // Left at x, centred at x + (width - w) / 2, right ending at x + width. The clip is widened to
    // cover text wider than the page.
    const std::int32_t start = align < 0 ? x : align == 0 ? x + (width - w) / 2 : x + width - w;
    for (std::int32_t& v : xs) v += start;
    canvas.DrawUnits(top, s.data(), xs.data(), std::int32_t(s.size()), ink, CanvasFont::Editor,
                     PixelRect{std::min(clip.left, start), clip.top, std::max(clip.right, start + w), clip.bottom});
  };
  // The centre is drawn first and the left and right parts after it, over it where they overlap.
  draw(parts.centre, 0);
  draw(parts.left, -1);
  draw(parts.right, 1);
  if (settings_.separator) {
    // Just below the header band or just above the footer band.
    const std::int32_t lineY = isHeader ? top + textHeight + 1 : top - 1;
    canvas.DrawLine(x, lineY, x + width - 1, lineY, ink);
  }
}

void PrintJob::EndPrintJob() {
  // Swapping with an empty vector frees the rows' storage, which clear would keep.
  std::vector<RowEntry>().swap(rows_);
  if (running_) --runningJobs;
  running_ = false;
}

bool RunPrintJob(PrintJob& job, PrintDevice& device, std::u16string_view jobName, bool selectionOnly,
                 std::int32_t fromPage, std::int32_t toPage, std::string& error) {
  job.BeginPrintJob(device.Caps(), device.Measurer(), selectionOnly);
  const std::int32_t count = job.PageCount();
  // Example with 5 pages: from 0 becomes 1; to 0 or 9 becomes 5; to 2 with from 3 becomes 3.
  const std::int32_t from = std::clamp(fromPage, 1, count);
  const std::int32_t to = toPage <= 0 ? count : std::clamp(toPage, from, count);
  bool ok = device.BeginJob(jobName);
  for (std::int32_t p = from; ok && p <= to; ++p) {
    Canvas* canvas = device.NewPage();
    // A refused page stops the loop, and EndJob is then skipped.
    if (!canvas) {
      ok = false;
      break;
    }
    job.PrintPage(*canvas, p);
  }
  if (ok) {
    ok = device.EndJob();
  }
  if (!ok) error = device.ErrorText();
  // The job ends on every path once it has begun, success or failure, so the counter drops again.
  job.EndPrintJob();
  return ok;
}

}  // namespace kastrell
