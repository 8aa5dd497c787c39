/*
 * Maps stored font slots to Qt fonts and drives the screen-font and mirror commands. Load reads
 * the slots into the shared AppFontSlots, applies the screen slot to the editor and signals
 * listeners. OnCommand switches the screen slot or toggles mirror, writes each change to the main
 * ini at once and asks for a command refresh. The menu whose first action is the first screen-font
 * command is relabelled on each opening from the slots' faces and point sizes.
 */
#include "ui/ScreenFonts.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <algorithm>

#include "app/Commands.h"
#include "app/IniFiles.h"
#include "platform/MessageBoxes.h"
#include "platform/StringIds.h"
#include "ui/MainWindow.h"
#include "ui/MenuLabels.h"

namespace kastrell {

namespace {

constexpr CommandId kScreenMirror{33206};

QFont::StyleHint QtHint(FontStyleHint hint) {
  switch (hint) {
    case FontStyleHint::Monospace: return QFont::Monospace;
    case FontStyleHint::Serif: return QFont::Serif;
    case FontStyleHint::SansSerif: return QFont::SansSerif;
    case FontStyleHint::Any: break;
  }
  return QFont::AnyStyle;
}

}  // namespace

int ScreenDpi() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Rounds the logical DPI, so 95.6 becomes 96; without a primary screen 96 is used.
  return std::max(1, screen ? int(screen->logicalDotsPerInchY() + 0.5) : 96);
}

QFont QFontOf(const std::optional<LogFont>& slot, int dpi) {
  if (!slot) return QApplication::font();
  // A face the system lacks is drawn by fontconfig's substitute, found
  // through the style hint; the menus still show the stored name.
  QFont f(QString::fromStdU16String(slot->face));
  f.setStyleHint(QtHint(StyleHintOf(slot->pitchAndFamily)));
  int pixels = PixelSizeOf(slot->height, dpi);
  f.setPixelSize(pixels);
  // A positive height measures the whole line, so the size is scaled by size over measured line
  // height: with 20 pixels and a measured line height of 25, 20*20/25 = 16 is set.
  if (slot->height > 0) {
    // A cell height: the character height that gives that line height.
    const int cell = QFontMetrics(f).height();
    if (cell > 0) pixels = std::max(1, pixels * pixels / cell);
    f.setPixelSize(pixels);
  }
  // A weight of 0 is taken as 400, and the result is clamped to Qt's 1..1000 range.
  f.setWeight(QFont::Weight(std::clamp(slot->weight ? slot->weight : 400, 1, 1000)));
  f.setItalic(slot->italic != 0);
  f.setUnderline(slot->underline != 0);
  f.setStrikeOut(slot->strikeOut != 0);
  return f;
}

ScreenFonts::ScreenFonts(MainWindow& window) : QObject(&window), window_(window) {
  // The screen-font menu (also the toolbar button's menu) names each slot's
  // font whenever it opens.
  for (QMenu* menu : window.menuBar()->findChildren<QMenu*>())
    if (!menu->actions().isEmpty() && menu->actions().first() == window.ActionOf(kFirstScreenFontCommand))
      connect(menu, &QMenu::aboutToShow, this, [this, menu] { LabelMenu(*menu); });
}

void ScreenFonts::Load(const IniBuffer* ini) {
  AppFontSlots() = ReadFontSlots(ini, ScreenDpi());
  ApplyEditorFont();
  Q_EMIT SlotsChanged();
}

void ScreenFonts::ApplyEditorFont() { window_.SetEditorFont(QFontOf(AppFontSlots().Screen(), ScreenDpi())); }

bool ScreenFonts::OnCommand(CommandId id) {
  const std::optional<std::uint32_t> slot = ScreenSlotOfCommand(id);
  if (!slot && id != kScreenMirror) return false;
  // The refusal still reports the command as handled, so it goes no further.
  if (printPreviewOpen()) {
    ShowMessage(ids::kPrintPreviewOpen, Buttons::Ok, Icon::Stop);
    return true;
  }
  FontSlots& slots = AppFontSlots();
  if (slot) {
    // Choosing the slot already shown does nothing: no ini write and no refresh.
    if (*slot == slots.screen) return true;
    slots.screen = *slot;
    SetIniInt(kMainIni, u"Fonts", u"Screen", int(*slot));
    ApplyEditorFont();
  } else if (id == kScreenMirror) {
    slots.mirror = !slots.mirror;
    SetIniInt(kMainIni, u"Fonts", u"Mirror", slots.mirror ? 1 : 0);
  }
  window_.RequestCommandUpdate();
  return true;
}

std::optional<CommandState> ScreenFonts::UpdateCommand(CommandId id) const {
  if (const std::optional<std::uint32_t> slot = ScreenSlotOfCommand(id))
    return CommandState{true, *slot == AppFontSlots().screen};
  if (id == kScreenMirror) return CommandState{true, AppFontSlots().mirror};
  return std::nullopt;
}

void ScreenFonts::LabelMenu(QMenu& menu) const {
  const int dpi = ScreenDpi();
  for (QAction* a : menu.actions()) {
    // Each action is compared with every screen-font command; actions that match none keep their
    // text.
    for (int n = RawId(kFirstScreenFontCommand); n <= RawId(kLastScreenFontCommand); ++n) {
      if (a != window_.ActionOf(CommandId(n))) continue;
      const std::optional<LogFont>& font = AppFontSlots().Slot(*ScreenSlotOfCommand(CommandId(n)));
      if (!font) continue;
      // A slot height of 0 stands for 10 points, so the label shows the size that height converts
      // back to at this DPI.
      const std::int32_t height = font->height ? font->height : HeightOfPoints(10, dpi);
      const QString text =
          QString::fromStdString(FontMenuLabel(CommandText(CommandId(n)), font->face, PointsOfHeight(height, dpi)));
      a->setText(MenuLabel(text, CommandId(n), window_.Keys()));
    }
  }
}

}  // namespace kastrell
