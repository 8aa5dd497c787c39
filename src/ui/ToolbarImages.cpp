#include "ui/ToolbarImages.h"

#include <array>
#include <optional>

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "app/ToolbarLayout.h"

namespace kastrell {

namespace {

// The outline a picture starts from; a short glyph goes over it.
enum class Shape : std::uint8_t { Tile, Page, Folder, Disk, Printer, Glass, Scissors, Copy, Clipboard, Left, Right,
                                  Window, Globe, Wrench, Help };

struct Picture {
  const char* theme;  // the freedesktop icon name, or null
  Shape shape;
  const char* glyph;  // UTF-8, drawn over the shape
  QRgb colour;
};

constexpr QRgb kBlue = 0x2a6fc9, kGreen = 0x2e8b3a, kRed = 0xc0392b, kYellow = 0xd9a400, kGrey = 0x555555,
               kPurple = 0x7d3c98, kOrange = 0xd35400, kTeal = 0x16838a;

// One picture per catalogue index.
constexpr Picture kPictures[kButtonCount] = {
    {"document-new", Shape::Page, "+", kGreen},            // 0 New
    {"document-open", Shape::Folder, "", kYellow},         // 1 Open
    {"document-save", Shape::Disk, "", kBlue},             // 2 Save
    {nullptr, Shape::Disk, "*", kBlue},                    // 3 Save All
    {"document-print", Shape::Printer, "", kGrey},         // 4 Print
    {"document-print-preview", Shape::Glass, "P", kGrey},  // 5 Print Preview
    {"tools-check-spelling", Shape::Tile, "abc", kGreen},  // 6 Spell-check
    {"edit-cut", Shape::Scissors, "", kGrey},              // 7 Cut
    {"edit-copy", Shape::Copy, "", kBlue},                 // 8 Copy
    {"edit-paste", Shape::Clipboard, "", kYellow},         // 9 Paste
    {"edit-delete", Shape::Tile, "X", kRed},               // 10 Delete
    {"edit-undo", Shape::Left, "", kBlue},                 // 11 Undo
    {"edit-redo", Shape::Right, "", kBlue},                // 12 Redo
    {"edit-find", Shape::Glass, "", kGrey},                // 13 Find
    {nullptr, Shape::Glass, ">", kGreen},                  // 14 Find Next
    {"edit-find-replace", Shape::Glass, "ab", kOrange},    // 15 Replace
    {nullptr, Shape::Tile, "\u21b5", kTeal},               // 16 Word Wrap
    {nullptr, Shape::Tile, "\u2192|", kTeal},              // 17 Auto Indent
    {nullptr, Shape::Tile, "12", kGrey},                   // 18 Line Numbers
    {"preferences-system", Shape::Wrench, "", kGrey},      // 19 Preferences
    {"help-about", Shape::Tile, "i", kBlue},               // 20 About
    {"help-contextual", Shape::Help, "?", kBlue},          // 21 Context Help
    {"application-exit", Shape::Tile, "\u21e5", kRed},     // 22 Exit
    {"go-previous", Shape::Left, "", kGreen},              // 23 Back
    {"go-next", Shape::Right, "", kGreen},                 // 24 Forward
    {"process-stop", Shape::Tile, "\u25a0", kRed},         // 25 Stop
    {"view-refresh", Shape::Tile, "\u21bb", kGreen},       // 26 Refresh
    {nullptr, Shape::Page, "</>", kPurple},                // 27 Edit Source
    {nullptr, Shape::Globe, "", kBlue},                    // 28 View in Browser
    {"go-home", Shape::Tile, "\u2302", kBlue},             // 29 Home
    {nullptr, Shape::Tile, "\u2605", kYellow},             // 30 Favorites
    {nullptr, Shape::Window, "_", kGrey},                  // 31 Output Window
    {nullptr, Shape::Window, "\u2261", kBlue},             // 32 Document Selector
    {nullptr, Shape::Page, "<>", kOrange},                 // 33 New HTML Page
    {"format-text-bold", Shape::Tile, "B", kGrey},         // 34 Bold
    {"format-text-italic", Shape::Tile, "I", kGrey},       // 35 Italic
    {"format-text-underline", Shape::Tile, "U", kGrey},    // 36 Underline
    {nullptr, Shape::Tile, "H", kOrange},                  // 37 Heading
    {nullptr, Shape::Tile, "nb", kOrange},                 // 38 Non-breaking Space
    {nullptr, Shape::Tile, "br", kOrange},                 // 39 Line Break
    {nullptr, Shape::Tile, "\u00b6", kOrange},             // 40 Paragraph
    {"format-justify-center", Shape::Tile, "\u2261", kGrey},  // 41 Center
    {nullptr, Shape::Tile, "\u2022", kOrange},             // 42 Unordered List
    {nullptr, Shape::Tile, "1.", kOrange},                 // 43 Ordered List
    {nullptr, Shape::Tile, "dl", kOrange},                 // 44 Definition List
    {nullptr, Shape::Tile, "\u201c", kOrange},             // 45 Blockquote
    {nullptr, Shape::Tile, "pre", kOrange},                // 46 Preformatted
    {nullptr, Shape::Tile, "\u25a6", kOrange},             // 47 Table
    {nullptr, Shape::Window, "C", kTeal},                  // 48 Cliptext Window
    {nullptr, Shape::Tile, "\u03a9", kOrange},             // 49 Special Characters
    {nullptr, Shape::Tile, "a", kOrange},                  // 50 Anchor
    {nullptr, Shape::Tile, "\u2014", kOrange},             // 51 Horizontal Rule
    {nullptr, Shape::Tile, "img", kOrange},                // 52 Image
    {nullptr, Shape::Tile, "\u25d0", kPurple},             // 53 Color
    {nullptr, Shape::Tile, "<!", kGrey},                   // 54 Comment
    {nullptr, Shape::Tile, "fr", kOrange},                 // 55 Frame
    {nullptr, Shape::Tile, "js", kOrange},                 // 56 Script
    {nullptr, Shape::Tile, "ap", kOrange},                 // 57 Applet
    {nullptr, Shape::Tile, "map", kOrange},                // 58 Image Map
    {nullptr, Shape::Tile, "fm", kOrange},                 // 59 Form
    {nullptr, Shape::Tile, "\u2610", kOrange},             // 60 Form Control
    {nullptr, Shape::Glass, "W", kBlue},                   // 61 Search
    {nullptr, Shape::Tile, "A+", kOrange},                 // 62 Font Size
    {nullptr, Shape::Glass, "F", kYellow},                 // 63 Find in Files
    {"go-jump", Shape::Tile, "\u2192#", kGrey},            // 64 Go to Line
    {nullptr, Shape::Tile, "F", kOrange},                  // 65 Font
    {nullptr, Shape::Tile, "li", kOrange},                 // 66 List
    {nullptr, Shape::Tile, "ob", kOrange},                 // 67 Object
    {nullptr, Shape::Globe, "K", kBlue},                   // 68 maker's web page
    {"view-fullscreen", Shape::Tile, "[ ]", kGrey},        // 69 Full Screen
    {nullptr, Shape::Page, "1", kPurple},                  // 70 Template 1
    {nullptr, Shape::Page, "2", kPurple},
    {nullptr, Shape::Page, "3", kPurple},
    {nullptr, Shape::Page, "4", kPurple},
    {nullptr, Shape::Page, "5", kPurple},
    {nullptr, Shape::Page, "6", kPurple},
    {nullptr, Shape::Page, "7", kPurple},
    {nullptr, Shape::Page, "8", kPurple},
    {nullptr, Shape::Page, "9", kPurple},
    {nullptr, Shape::Page, "10", kPurple},                 // 79 Template 10
    {nullptr, Shape::Tile, "1", kOrange},                  // 80 User Tool 1
    {nullptr, Shape::Tile, "2", kOrange},
    {nullptr, Shape::Tile, "3", kOrange},
    {nullptr, Shape::Tile, "4", kOrange},
    {nullptr, Shape::Tile, "5", kOrange},
    {nullptr, Shape::Tile, "6", kOrange},
    {nullptr, Shape::Tile, "7", kOrange},
    {nullptr, Shape::Tile, "8", kOrange},
    {nullptr, Shape::Tile, "9", kOrange},
    {nullptr, Shape::Tile, "10", kOrange},                 // 89 User Tool 10
    {nullptr, Shape::Tile, "Aa", kBlue},                   // 90 Screen Font
    {nullptr, Shape::Glass, "<", kGreen},                  // 91 Find Previous
    {nullptr, Shape::Globe, "+", kGreen},                  // 92 New Browser Window
    {nullptr, Shape::Window, "||", kGrey},                 // 93 Tile Vertically
    {nullptr, Shape::Window, "=", kGrey},                  // 94 Tile Horizontally
    {nullptr, Shape::Window, "\u29c9", kGrey},             // 95 Cascade
    {"window-close", Shape::Page, "\u00d7", kRed},         // 96 Close
    {nullptr, Shape::Page, "T", kGrey},                    // 97 New Normal Text
    {nullptr, Shape::Tile, "\u00bb\u00b7", kTeal},         // 98 Tabs and Spaces
    {"format-indent-more", Shape::Tile, "\u2192\u2261", kTeal},  // 99 Increase Indent
    {"format-indent-less", Shape::Tile, "\u2190\u2261", kTeal},  // 100 Decrease Indent
    {"media-record", Shape::Tile, "\u25cf", kRed},         // 101 Record Keystrokes
    {"media-playback-start", Shape::Tile, "\u25b6", kGreen},  // 102 Play Recording 1
    {nullptr, Shape::Window, "\u2630", kBlue},             // 103 Window List
    {nullptr, Shape::Tile, "M", kBlue},                    // 104 Toggle Marker
    {nullptr, Shape::Tile, "M\u2193", kBlue},              // 105 Next Marker
    {nullptr, Shape::Tile, "M\u2191", kBlue},              // 106 Previous Marker
    {nullptr, Shape::Tile, "M\u00d7", kRed},               // 107 Clear All Markers
    {nullptr, Shape::Wrench, "G", kOrange},                // 108 User Tool Group
    {nullptr, Shape::Folder, "\u2193", kTeal},             // 109 Open Remote
    {nullptr, Shape::Disk, "\u2191", kTeal},               // 110 Save as Remote
    {nullptr, Shape::Tile, "\u2191", kTeal},               // 111 FTP Upload
    {nullptr, Shape::Folder, "\u2261", kYellow},           // 112 Directory Window
    {nullptr, Shape::Tile, "f()", kPurple},                // 113 Function List
    {nullptr, Shape::Page, "?", kTeal},                    // 114 Change File Type
    {nullptr, Shape::Printer, "!", kGrey},                 // 115 Print Directly
    {nullptr, Shape::Tile, "\u21c8", kTeal},               // 116 Multi-file Upload
    {"view-sort-ascending", Shape::Tile, "AZ", kGrey},     // 117 Sort
    {"document-save-as", Shape::Disk, "\u2026", kBlue},    // 118 Save As
    {nullptr, Shape::Tile, "//", kGreen},                  // 119 Line Comment
    {nullptr, Shape::Tile, "/\u00d7", kGreen},             // 120 Line Uncomment
    {nullptr, Shape::Tile, "CR", kTeal},                   // 121 Line Breaks
    {nullptr, Shape::Page, "\u21bb", kGreen},              // 122 Reload
    {nullptr, Shape::Tile, "Lk", kYellow},                 // 123 Lock File
    {nullptr, Shape::Page, "\u00d7\u00d7", kRed},          // 124 Close All
    {nullptr, Shape::Folder, "P", kPurple},                // 125 Load Project
    {nullptr, Shape::Folder, "\u00d7", kRed},              // 126 Close Project
    {nullptr, Shape::Globe, "2", kBlue},                   // 127 View in Browser 2
    {nullptr, Shape::Clipboard, "M", kTeal},               // 128 Monitor Clipboard
    {nullptr, Shape::Tile, "css", kOrange},                // 129 Style
    {nullptr, Shape::Folder, ".", kYellow},                // 130 File Directory
    {nullptr, Shape::Page, "R", kRed},                     // 131 Set Read-only
    {nullptr, Shape::Tile, "div", kOrange},                // 132 Div
    {nullptr, Shape::Tile, "sp", kOrange},                 // 133 Span
    {nullptr, Shape::Tile, "+1", kTeal},                   // 134 Expand One Level
    {nullptr, Shape::Tile, "-1", kTeal},                   // 135 Collapse One Level
    {nullptr, Shape::Tile, "++", kTeal},                   // 136 Expand All
    {nullptr, Shape::Tile, "--", kTeal},                   // 137 Collapse All
    {nullptr, Shape::Glass, "w", kGreen},                  // 138 Find Next Word
    {nullptr, Shape::Glass, "w", kOrange},                 // 139 Find Previous Word
    {nullptr, Shape::Tile, "\u00b1", kTeal},               // 140 Toggle Fold
    {nullptr, Shape::Tile, "\u03a3", kPurple},             // 141 Sum
    {nullptr, Shape::Window, "\u2190", kBlue},             // 142 Last Visited Window
    {nullptr, Shape::Tile, "#", kGrey},                    // 143 Character Count
};

QColor Lighter(QRgb rgb) { return QColor(rgb).lighter(170); }

// The shape in a 16-unit square.
void DrawShape(QPainter& p, const Picture& pic) {
  const QColor ink(pic.colour);
  p.setPen(QPen(ink.darker(130), 1));
  switch (pic.shape) {
    case Shape::Tile:
      p.setBrush(Lighter(pic.colour));
      p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
      break;
    case Shape::Page: {
      QPainterPath page;
      page.moveTo(2.5, 0.5);
      page.lineTo(10.5, 0.5);
      page.lineTo(13.5, 3.5);
      page.lineTo(13.5, 15.5);
      page.lineTo(2.5, 15.5);
      page.closeSubpath();
      p.setPen(QPen(QColor(0x606060), 1));
      p.setBrush(Qt::white);
      p.drawPath(page);
      break;
    }
    case Shape::Folder:
      p.setBrush(QColor(0xf0c040));
      p.drawRect(QRectF(0.5, 4.5, 15, 10));
      p.drawRect(QRectF(0.5, 2.5, 6, 2));
      break;
    case Shape::Disk:
      p.setBrush(ink);
      p.drawRect(QRectF(1.5, 1.5, 13, 13));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(4.5, 1.5, 7, 5));
      p.setBrush(QColor(0xdddddd));
      p.drawRect(QRectF(3.5, 9.5, 9, 5));
      break;
    case Shape::Printer:
      p.setBrush(Qt::white);
      p.drawRect(QRectF(4.5, 0.5, 7, 6));
      p.setBrush(QColor(0x909090));
      p.drawRect(QRectF(0.5, 6.5, 15, 6));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(3.5, 10.5, 9, 5));
      break;
    case Shape::Glass:
      p.setBrush(QColor(0xe8f4ff));
      p.drawEllipse(QRectF(0.5, 0.5, 10, 10));
      p.setPen(QPen(QColor(0x503010), 2.5, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(9, 9), QPointF(14.5, 14.5));
      break;
    case Shape::Scissors:
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(QColor(0x303030), 1.5));
      p.drawLine(QPointF(4, 1), QPointF(11, 10));
      p.drawLine(QPointF(12, 1), QPointF(5, 10));
      p.setPen(QPen(ink, 1.5));
      p.drawEllipse(QRectF(1.5, 10, 4.5, 4.5));
      p.drawEllipse(QRectF(10, 10, 4.5, 4.5));
      break;
    case Shape::Copy:
      p.setBrush(Qt::white);
      p.drawRect(QRectF(0.5, 0.5, 9, 11));
      p.setBrush(Lighter(pic.colour));
      p.drawRect(QRectF(5.5, 4.5, 9, 11));
      break;
    case Shape::Clipboard:
      p.setBrush(QColor(0xb07030));
      p.drawRect(QRectF(1.5, 1.5, 12, 14));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(3.5, 4.5, 8, 10));
      p.setBrush(QColor(0x808080));
      p.drawRect(QRectF(5.5, 0.5, 4, 3));
      break;
    case Shape::Left:
    case Shape::Right: {
      QPainterPath arrow;
      const bool left = pic.shape == Shape::Left;
      auto x = [left](double v) { return left ? v : 16 - v; };
      arrow.moveTo(x(1), 8);
      arrow.lineTo(x(7), 2);
      arrow.lineTo(x(7), 5.5);
      arrow.lineTo(x(15), 5.5);
      arrow.lineTo(x(15), 10.5);
      arrow.lineTo(x(7), 10.5);
      arrow.lineTo(x(7), 14);
      arrow.closeSubpath();
      p.setBrush(ink);
      p.drawPath(arrow);
      break;
    }
    case Shape::Window:
      p.setBrush(Qt::white);
      p.drawRect(QRectF(0.5, 1.5, 15, 13));
      p.setBrush(ink);
      p.drawRect(QRectF(0.5, 1.5, 15, 3));
      break;
    case Shape::Globe:
      p.setBrush(QColor(0xbfe0ff));
      p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QRectF(4.5, 0.5, 7, 15));
      p.drawLine(QPointF(0.5, 8), QPointF(15.5, 8));
      break;
    case Shape::Wrench:
      p.setPen(QPen(QColor(0x707070), 3, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(3, 13), QPointF(10, 6));
      p.setPen(QPen(QColor(0x707070), 1));
      p.setBrush(QColor(0xa0a0a0));
      p.drawEllipse(QRectF(8.5, 0.5, 7, 7));
      break;
    case Shape::Help:
      p.setBrush(Lighter(pic.colour));
      p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
      break;
  }
}

void DrawGlyph(QPainter& p, const Picture& pic) {
  const QString glyph = QString::fromUtf8(pic.glyph);
  if (glyph.isEmpty()) return;
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setBold(true);
  // Over a shape the glyph is a small badge in the lower right; on a tile it fills it.
  const bool badge = pic.shape != Shape::Tile && pic.shape != Shape::Help;
  const int units = glyph.size();
  f.setPixelSize(badge ? 8 : units >= 3 ? 6 : units == 2 ? 8 : 12);
  p.setFont(f);
  QRectF box = badge ? QRectF(6, 7, 10, 9) : QRectF(0, 0, 16, 16);
  if (badge && pic.shape != Shape::Page) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 220));
    p.drawRoundedRect(box, 2, 2);
  }
  p.setPen(QColor(pic.colour).darker(pic.shape == Shape::Tile ? 160 : 110));
  p.drawText(box, Qt::AlignCenter, glyph);
}

QPixmap Draw(const Picture& pic, int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.scale(size / 16.0, size / 16.0);
  DrawShape(p, pic);
  DrawGlyph(p, pic);
  return pixmap;
}

}  // namespace

QIcon DrawnButtonIcon(int index) {
  if (index < 0 || index >= kButtonCount) return QIcon();
  QIcon icon;
  icon.addPixmap(Draw(kPictures[index], 16));
  icon.addPixmap(Draw(kPictures[index], 32));
  return icon;
}

QIcon ButtonIcon(int index) {
  if (index < 0 || index >= kButtonCount) return QIcon();
  // Every bar (the HTML bar of each window too) asks for the same pictures:
  // each is made once. A theme lookup that misses walks every folder of the
  // theme for the name and its shorter forms, so the desktop's theme is
  // asked only when there is one: "hicolor", what Qt falls back to without
  // a desktop, holds application icons, not these.
  static std::array<std::optional<QIcon>, kButtonCount> made;
  std::optional<QIcon>& icon = made[std::size_t(index)];
  if (!icon) {
    static const bool desktopTheme =
        !QIcon::themeName().isEmpty() && QIcon::themeName() != QLatin1String("hicolor");
    const char* theme = kPictures[index].theme;
    if (desktopTheme && theme && QIcon::hasThemeIcon(QString::fromLatin1(theme)))
      icon = QIcon::fromTheme(QString::fromLatin1(theme));
    else
      icon = DrawnButtonIcon(index);
  }
  return *icon;
}

}  // namespace kastrell
