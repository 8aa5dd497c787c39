// Printing a document or its selection: the page settings of section
// "Printing", the print rows cut against the page width with the print
// font, pages of a fixed number of rows (a form feed starts a page), each
// page drawn by the row painter between a header and a footer.
//
// A job keeps its own font metrics, width cache and rows: the editor font of
// the screen and the document's own rows are never touched, so an editing
// window repainted while a preview is open keeps its layout.
//
// Costs: building the rows is one pass over the printed text (none per line
// when nothing wraps and there is no form feed); a page draws only its rows.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Canvas.h"
#include "platform/PrintDevice.h"
#include "text/RowTable.h"
#include "view/ColourSlots.h"
#include "view/FontMetrics.h"
#include "view/ViewPainter.h"
#include "view/WrapCutter.h"

namespace kastrell {

class CMyEditDoc;
class DocumentSession;
struct GlobalOptions;
struct IniBuffer;

inline constexpr std::int32_t kMaxMarginTwips = 14400;     // ten inches
inline constexpr std::int32_t kMaxFirstPageNumber = 1000000;

// Section "Printing": the five keys read at the start of each job and the
// four read with the global options.
struct PrintSettings {
  std::int32_t leftMargin = 720, rightMargin = 720, topMargin = 720, bottomMargin = 720;  // twips
  bool ignoreHeader = false;
  std::u16string header = u"&L&f&R&d &t";
  std::u16string footer = u"\u9875\u53F7: &p / &P";
  std::int32_t pageNumber = 1;  // the number of the first page
  bool drawMargin = false;
  bool ignoreColor = false;
  bool printWrap = false;
  bool separator = true;
};
// Reads the job's keys (margins clamped to 0..kMaxMarginTwips, the page
// number to 0..kMaxFirstPageNumber) and takes the other four from options.
PrintSettings ReadPrintSettings(const IniBuffer* mainIni, const GlobalOptions& options);

// What the codes of a header or footer stand for on one page.
struct HeaderFooterValues {
  std::u16string fileName;  // "&f": without its folder, empty when untitled
  std::u16string fullPath;  // "&F"
  std::u16string date, time;  // "&d", "&t"
  std::u16string saved;     // "&s": the file's last write, empty when it cannot be found
  std::int64_t page = 1;    // "&p": already counted from the first page number
  std::int64_t total = 1;   // "&P"
};
struct HeaderFooterParts {
  std::u16string left, centre, right;
  friend bool operator==(const HeaderFooterParts&, const HeaderFooterParts&) = default;
};
// Expands a format: "&L", "&C", "&R" switch the part (text before any of
// them is centred), the value codes above, "&&" one "&"; any other unit after
// "&" is dropped with it, and an "&" at the end stays.
HeaderFooterParts ExpandHeaderFooter(std::u16string_view format, const HeaderFooterValues& values);

// The name a job bears: the document's file name without its folder, or its
// title when it has no file.
std::u16string PrintJobName(const CMyEditDoc& doc);

// The number of print jobs (and previews) running in the program.
int RunningPrintJobs();

class PrintJob final : public PaintLayout, public WrapMeasure {
 public:
  // screenDpiX: the screen's pixels per inch, for the view's fixed pixel
  // distances; lineSpacePercent: the "Line Space" option.
  PrintJob(DocumentSession& session, const PrintSettings& settings, const ColourSlots& colours,
           std::int32_t screenDpiX, std::int32_t lineSpacePercent);
  ~PrintJob() override;
  PrintJob(const PrintJob&) = delete;
  PrintJob& operator=(const PrintJob&) = delete;

  // The print font on the device, the page, the rows and the page count.
  // selectionOnly prints the document's selection (when it has one).
  void BeginPrintJob(const PrintDeviceCaps& caps, const FontMeasurer& printFont, bool selectionOnly);
  void SetupPrintPage(const PrintDeviceCaps& caps);
  void BuildPrintRows(bool selectionOnly);
  // Draws page (1-based) on a canvas whose (0, 0) is the printable area's
  // top left. framed: the preview's "Draw Margin" frame.
  void PrintPage(Canvas& canvas, std::int32_t page, bool framed = false);
  // The header (at y = 0) or footer (at y = the text's height) of a page,
  // in coordinates of the text origin.
  void DrawHeaderFooter(Canvas& canvas, std::int32_t x, std::int32_t y, std::int32_t width, bool isHeader,
                        std::int32_t page);
  void EndPrintJob();

  bool Running() const { return running_; }
  std::int32_t PageCount() const;
  std::int32_t PrintWidth() const { return printWidth_; }
  std::int32_t LinesPerPage() const { return linesPerPage_; }
  std::int64_t PrintWrapLimit() const { return printWrapLimit_; }
  bool WrapsInColumns() const { return wrapColumns_; }
  // The text origin relative to the printable area.
  std::int32_t OriginX() const { return originX_; }
  std::int32_t OriginY() const { return originY_; }
  // Margins in device pixels as used (header and footer room included).
  PixelRect Margins() const { return PixelRect{left_, top_, right_, bottom_}; }
  const std::vector<RowEntry>& Rows() const { return rows_; }
  const FontMetrics& Metrics() const { return font_.Metrics(); }
  const PrintSettings& Settings() const { return settings_; }
  // The header and footer formats in force (empty with "Ignore Header").
  const std::u16string& HeaderFormat() const { return header_; }
  const std::u16string& FooterFormat() const { return footer_; }
  // The values of the codes on page (1-based); the date and time are taken
  // when the job begins.
  HeaderFooterValues ValuesOfPage(std::int32_t page) const;
  // The paint frame of a page (1-based).
  PaintFrame PageFrame(std::int32_t page) const;

  // ---- PaintLayout and WrapMeasure, with the print font
  std::int64_t RowCount() const override { return std::int64_t(rows_.size()); }
  RowEntry Row(std::int64_t row) const override;
  std::int64_t RowOf(TextPos pos) const override;
  std::int64_t RowStartX(const RowEntry& row) const override;
  std::int32_t Advance(const char16_t* text, std::int32_t i, std::int32_t n, std::int64_t x) const override;
  std::int32_t UnitWidth(char16_t unit) const override { return font_.UnitWidth(unit); }
  std::int32_t ColumnAdvance(const char16_t* text, std::int32_t i, std::int32_t n, std::int64_t col) const override;
  std::int32_t LeadingPixels(std::int32_t line) const override;
  std::int32_t LeadingColumns(std::int32_t line) const override;

 private:
  std::int32_t Scaled(std::int32_t screenPixels) const;
  void TextWidthOf(const std::u16string& s, std::vector<std::int32_t>& xs, std::int32_t x) const;
  void CutRange(std::int32_t firstLine, std::int32_t firstUnit, std::int32_t lastLine, std::int32_t lastUnit,
                const WrapRules& rules);

  DocumentSession& session_;
  PrintSettings settings_;
  ColourSlots colours_;         // the page's colours: white backgrounds, black with "Ignore Color"
  DerivedPaintObjects derived_;
  std::int32_t screenDpiX_;
  std::int32_t lineSpace_;
  EditorFont font_;             // the print font's metrics and widths
  PrintDeviceCaps caps_;
  bool running_ = false;
  bool wordWrap_ = false, wrapColumns_ = false, autoIndent_ = false, formFeeds_ = false;
  std::int32_t tabSize_ = 8, tabWidth_ = 64;
  std::int32_t left_ = 0, right_ = 0, top_ = 0, bottom_ = 0;
  std::int32_t printWidth_ = 0, linesPerPage_ = 1;
  std::int64_t printWrapLimit_ = 1;
  std::int32_t originX_ = 0, originY_ = 0;
  std::int32_t gutterWidth_ = 0, gutterRight_ = 0, textLeft_ = 0;
  std::u16string header_, footer_;
  std::u16string date_, time_, saved_;
  std::vector<RowEntry> rows_;
};

// One whole job on a device: begin, pages from..to (1-based, clamped to the
// page count; 0 for to means the last), end. The job bears jobName. False,
// with error set, when the device refused a step.
bool RunPrintJob(PrintJob& job, PrintDevice& device, std::u16string_view jobName, bool selectionOnly,
                 std::int32_t fromPage, std::int32_t toPage, std::string& error);

}  // namespace kastrell
