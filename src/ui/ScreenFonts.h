// The screen-font commands of the main window: which font slot the editor
// shows (33133 .. 33138, kept in `Fonts` / `Screen` at once), the mirror for
// printing (33206), the screen-font menu labelled with each slot's face and
// size, and the font slots as Qt fonts.
#pragma once
#include <QFont>
#include <QObject>
#include <functional>
#include <optional>

#include "app/CommandTarget.h"
#include "app/FontSlots.h"

class QMenu;

namespace kastrell {

class MainWindow;

// A slot's font: a negative height is the pixel size, a positive one the
// cell height, 0 is 10 points; the pitch and family give the style hint; the
// character set is not used. A slot without a font is the application's.
QFont QFontOf(const std::optional<LogFont>& slot, int dpi);
// The screen's logical DPI, at least 1.
int ScreenDpi();

class ScreenFonts final : public QObject {
  Q_OBJECT

 public:
  explicit ScreenFonts(MainWindow& window);

  // Reads the slots from the main settings file and applies the editor's
  // (start-up, after the window exists).
  void Load(const IniBuffer* ini);
  bool OnCommand(CommandId id);
  std::optional<CommandState> UpdateCommand(CommandId id) const;
  // Relabels the six font items of the menu with their slots' faces and sizes.
  void LabelMenu(QMenu& menu) const;

  // Whether a print preview window is open: the font commands are refused
  // then (message 21459). None exists until printing has one.
  std::function<bool()> printPreviewOpen = [] { return false; };

 Q_SIGNALS:
  // The slots were read again: the output, side and selector windows take theirs.
  void SlotsChanged();

 private:
  void ApplyEditorFont();

  MainWindow& window_;
};

}  // namespace kastrell
