// The buttons of the three toolbars: the fixed catalogue of 144 buttons, the
// layouts (which catalogue buttons a bar shows, with separators), their
// stored form in the main settings file, the working copies the toolbar page
// edits, the drag payload of its lists and the tooltips of the buttons.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CommandId.h"

namespace kastrell {

struct IniBuffer;

inline constexpr int kButtonCount = 144;
inline constexpr int kSeparatorEntry = -1;
// Buttons below this index take their picture from the first image strip,
// the others from the second (index - kFirstStripSize).
inline constexpr int kFirstStripSize = 127;
// A layout longer than this is taken for damage and replaced by the default.
inline constexpr std::int64_t kMaxStoredButtons = 4096;

// The command of a catalogue index (0 .. kButtonCount - 1).
CommandId ButtonCommand(int index);
// The catalogue index of a command; the first when several buttons share it.
std::optional<int> ButtonOfCommand(CommandId id);
// The commands whose buttons open a menu instead of running.
bool IsDropDownCommand(CommandId id);

enum ToolbarIndex : int { kStandardToolbar = 0, kHtmlToolbar = 1, kUserToolbar = 2, kToolbarCount = 3 };
// The bar's id (its visibility command for the two main-window bars) and the
// string with its name.
CommandId ToolbarId(int toolbar);
std::uint32_t ToolbarNameId(int toolbar);

// A sequence of catalogue indexes and kSeparatorEntry.
using ToolbarLayout = std::vector<int>;
using ToolbarLayouts = std::array<ToolbarLayout, kToolbarCount>;

// The default layout of a toolbar; empty for other indexes.
ToolbarLayout DefaultToolbarLayout(int toolbar);
ToolbarLayouts DefaultToolbarLayouts();

// The seven categories of the page: the name's string and the buttons after
// the separator every list starts with.
struct ToolbarCategory {
  std::uint32_t nameId = 0;
  std::span<const std::uint8_t> buttons;
};
std::span<const ToolbarCategory> ToolbarCategories();
// A category's list as the page shows it: the separator, then its buttons.
ToolbarLayout CategoryItems(int category);

// "Buttons\0" .. "Buttons\2": `Count` and `Button` (Count x 4 bytes, each
// entry little-endian). A missing, negative or too large count, or a value
// of another length, gives the default layout; entries outside -1 .. 143 are
// dropped and the others kept, so a newer program's buttons lose nothing
// else. Null: the defaults.
ToolbarLayouts ReadToolbarLayouts(const IniBuffer* ini);
// False when the buffer refused a value.
bool WriteToolbarLayouts(IniBuffer* ini, const ToolbarLayouts& layouts);

// The program's layouts, read at start and after the page is applied.
ToolbarLayouts& AppToolbarLayouts();
void LoadToolbarLayouts(const IniBuffer* ini);

// The label of a button (its command's short name), the separator's for
// kSeparatorEntry.
std::string ButtonLabel(int index);
// The short name of a command: the text after its string's first line
// break; without one, its prompt.
std::string CommandLabel(CommandId id);
// What the status bar shows while the pointer is on a command's button: the
// text before the first line break, without its mnemonic and ellipsis.
std::string CommandPrompt(CommandId id);

// Where the tooltips of templates and user tools come from, and the key name
// of a command ("" when no key is bound).
struct TooltipSources {
  std::function<std::optional<std::string>(int index)> templateName;  // index 0: command 11479
  std::function<std::optional<std::string>(int index)> toolName;      // index 0: command 11459
  std::function<std::string(CommandId id)> keyName;
};
inline constexpr unsigned kFirstTemplateTip = 11479, kLastTemplateTip = 11576;
inline constexpr unsigned kFirstToolTip = 11459, kLastToolTip = 11478;
inline constexpr std::size_t kMaxTooltipChars = 79;
std::string ButtonTooltip(CommandId id, const TooltipSources& sources);

// The drag payload of the page's lists: the label, a line feed, the index in
// decimal and a terminating 0, as UTF-16. Parsing gives nullopt unless the
// index is -1 .. 143.
std::u16string ButtonPayload(int index);
std::optional<int> ParseButtonPayload(std::u16string_view payload);

// The toolbar page's working copies of the three layouts and the edits its
// buttons and drops make. Selections are rows of the shown toolbar's list
// (-1: none); each edit returns the row to select afterwards.
class ToolbarPageModel {
 public:
  explicit ToolbarPageModel(ToolbarLayouts current) : copies_(std::move(current)) {}

  const ToolbarLayouts& Copies() const { return copies_; }
  int Toolbar() const { return toolbar_; }
  void ChooseToolbar(int toolbar);
  const ToolbarLayout& Shown() const { return copies_[std::size_t(toolbar_)]; }
  bool Changed() const { return changed_; }
  void MarkApplied() { changed_ = false; }

  // "-->": the button before the selected row, or at the end.
  int Add(int button, int selected);
  // "<--": the selected row goes; the selection stays at its place or on
  // the new last row.
  int Remove(int selected);
  int MoveUp(int selected);
  int MoveDown(int selected);
  // All three copies become the defaults.
  void Reset();
  // The row a drop goes before: the row nearest the cursor, so a drop below
  // the last row goes before it; 0 in an empty list.
  int DropRow(int rowUnderCursor) const;
  // A drop from the category list: a copy of the button before `row`.
  int DropCopy(int button, int row);
  // A drag within the toolbar list: the row `from` moves before `row`;
  // onto itself nothing happens.
  int DropMove(int from, int row);

 private:
  ToolbarLayout& Edited() {
    changed_ = true;
    return copies_[std::size_t(toolbar_)];
  }
  ToolbarLayouts copies_;
  int toolbar_ = kStandardToolbar;
  bool changed_ = false;
};

}  // namespace kastrell
