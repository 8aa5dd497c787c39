/*
 * Builds and drives the editor's toolbars: a standard and a user bar docked in the main window,
 * and one HTML bar per child frame, each a CFlatToolBar of FlatButton widgets made from a layout.
 * Toolbars wires every bar's callbacks back to itself. A click routes the command through the main
 * window, hovering writes the command's prompt to the status model, and a tooltip is built from
 * templates, tools and key bindings. UpdateStates pulls enabled and checked states from the
 * command route and skips hidden bars until their visibilityChanged asks for another pass. Bar
 * placement is saved and restored as the main window's state blob.
 */
#include "ui/Toolbars.h"

#include <QCursor>
#include <QFrame>
#include <QGridLayout>
#include <QHelpEvent>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QToolTip>

#include "app/Commands.h"
#include "app/Dispatcher.h"
#include "app/FontSlots.h"
#include "app/GlobalOptions.h"
#include "app/IniStore.h"
#include "app/KeyMap.h"
#include "app/UserValues.h"
#include "lang/TemplateList.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "platform/Utf.h"
#include "tools/ToolRecord.h"
#include "ui/ChildFrame.h"
#include "ui/MainWindow.h"
#include "ui/ToolbarImages.h"
#include "ui/ToolbarPage.h"

namespace kastrell {

namespace {

// Two sections of the per-user values keep the normal and full-screen arrangements apart; both
// store the blob under the same value name.
constexpr std::u16string_view kStateSection = u"ToolBars\\ToolBar State";
constexpr std::u16string_view kFullScreenStateSection = u"ToolBars\\ToolBar State FS";
constexpr std::u16string_view kStateValue = u"State";
// Command ids that Toolbars answers itself in OnCommand and UpdateCommand instead of leaving them
// to the route.
constexpr CommandId kShowStandardBar{59392}, kShowUserBar{33043};
constexpr CommandId kNewMenu{33146}, kScreenFontMenu{33139}, kToolGroupMenu{33183};

// The length is passed explicitly, so the view need not be null-terminated.
QString ToQ(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// The menu of the menu bar (or below it) that holds the action.
QMenu* MenuHolding(const QList<QAction*>& actions, const QAction* entry) {
  // Depth first: each submenu's own entries are checked before its nested submenus. The result is
  // the menu that lists the entry directly, or null when no menu does.
  for (QAction* a : actions) {
    QMenu* menu = a->menu();
    if (!menu) continue;
    if (menu->actions().contains(entry)) return menu;
    if (QMenu* inner = MenuHolding(menu->actions(), entry)) return inner;
  }
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- FlatButton

FlatButton::FlatButton(int index, QWidget* parent) : QToolButton(parent), index_(index) {
  // Flat, raised while the pointer is on it.
  setAutoRaise(true);
  // The icon is looked up by the catalogue index, the same index Command() maps to a command.
  setIcon(ButtonIcon(index));
  // No focus policy, so clicking a button leaves keyboard focus where it was.
  setFocusPolicy(Qt::NoFocus);
}

bool FlatButton::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::ToolTip:
      // The event is consumed even when tooltipOf is unset, so the button's own toolTip() text is
      // never shown in its place.
      if (tooltipOf) QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), tooltipOf(Command()), this);
      return true;
    case QEvent::Enter:
      // A disabled button sends no prompt on entry, but Leave always sends nullopt so the status
      // text falls back.
      if (hovered && isEnabled()) hovered(Command());
      break;
    case QEvent::Leave:
      if (hovered) hovered(std::nullopt);
      break;
    default: break;
  }
  return QToolButton::event(e);
}

// ---------------------------------------------------------------- CFlatToolBar

CFlatToolBar::CFlatToolBar(int toolbar, QWidget* parent) : QToolBar(parent), toolbar_(toolbar) {
  // QMainWindow's saveState and restoreState match toolbars by object name, so this name must stay
  // stable for a saved arrangement to find the bar again.
  setObjectName(QString::number(RawId(ToolbarId(toolbar))));
  setWindowTitle(ToQ(LoadString(ToolbarNameId(toolbar))));
  setIconSize(QSize(16, 16));
  // Docking to a side or back changes orientation, which decides between the single and two-column
  // layout, so the stored layout is rebuilt.
  connect(this, &QToolBar::orientationChanged, this, [this] { SetButtons(layout_); });
}

void CFlatToolBar::SetButtons(const ToolbarLayout& layout) {
  // Kept so the orientation handler can rebuild the same buttons later.
  layout_ = layout;
  clear();
  // Connect leaves doubleColumn unset for the HTML bar, so that bar takes the single-column path.
  if (orientation() == Qt::Vertical && doubleColumn && doubleColumn()) {
    // Two buttons to a row; a separator ends the row and is a line of its own.
    auto* grid = new QWidget(this);
    auto* cells = new QGridLayout(grid);
    cells->setContentsMargins(0, 0, 0, 0);
    cells->setSpacing(0);
    int row = 0, column = 0;
    for (int entry : layout) {
      if (entry == kSeparatorEntry) {
        auto* line = new QFrame(grid);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        // A separator after a half-filled row goes on the line below that row. Example: A, B, C,
        // separator: A and B fill row 0, C sits at row 1 column 0, the line spans row 2, and the
        // next button starts row 3.
        cells->addWidget(line, row + (column ? 1 : 0), 0, 1, 2);
        row += column ? 2 : 1;
        column = 0;
        continue;
      }
      cells->addWidget(MakeButton(entry, grid), row, column);
      if (++column == 2) {
        column = 0;
        ++row;
      }
    }
    // The whole grid is a single action of the bar, which is why Buttons() also searches inside
    // widgets.
    addWidget(grid);
    return;
  }
  for (int entry : layout) {
    if (entry == kSeparatorEntry) addSeparator();
    else addWidget(MakeButton(entry, this));
  }
}

FlatButton* CFlatToolBar::MakeButton(int index, QWidget* parent) {
  auto* button = new FlatButton(index, parent);
  const CommandId id = button->Command();
  button->tooltipOf = [this](CommandId c) { return tooltipOf ? tooltipOf(c) : QString(); };
  button->hovered = [this](std::optional<CommandId> c) {
    if (hovered) hovered(c);
  };
  // Reads as (IsDropDownCommand(id) && menuOf) ? menuOf(id) : nullptr. A drop-down command whose
  // menu was not found falls back to an ordinary clicked button.
  if (QMenu* menu = IsDropDownCommand(id) && menuOf ? menuOf(id) : nullptr) {
    // A press anywhere on it opens the menu; the command itself never runs.
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
  } else {
    connect(button, &QToolButton::clicked, this, [this, id] {
      if (run) run(id);
    });
  }
  button->setEnabled(false);  // until the next update pass
  return button;
}

std::vector<FlatButton*> CFlatToolBar::Buttons() const {
  std::vector<FlatButton*> out;
  for (QAction* a : actions()) {
    // In two-column mode the action's widget is the grid, so the FlatButton children inside it are
    // collected.
    QWidget* w = widgetForAction(a);
    if (auto* b = qobject_cast<FlatButton*>(w)) out.push_back(b);
    else if (w)
      for (FlatButton* inner : w->findChildren<FlatButton*>()) out.push_back(inner);
  }
  return out;
}

void CFlatToolBar::UpdateStates(const std::vector<CommandTarget*>& route) {
  // A hidden bar (the HTML bar of every other window) costs nothing per key;
  // it is brought up to date when it shows.
  if (isHidden()) return;
  for (FlatButton* b : Buttons()) {
    // The state comes from the same route the menus are updated from, so a button and its menu
    // entry agree.
    const CommandState s = Dispatcher::StateOn(route, b->Command());
    b->setEnabled(s.enabled);
    // A command that is on (word wrap) looks pressed.
    b->setCheckable(s.checked || b->isCheckable());
    b->setChecked(s.checked);
  }
}

// ---------------------------------------------------------------- Toolbars

Toolbars::Toolbars(MainWindow& window)
    : QObject(&window), window_(window), standard_(new CFlatToolBar(kStandardToolbar, &window)),
      user_(new CFlatToolBar(kUserToolbar, &window)) {
  // The menu bar's own menus: File > New (menu 2026), the screen fonts (menu
  // 2027) and the user tool groups (menu 2030), found by an entry of theirs.
  const std::pair<CommandId, CommandId> holders[] = {
      {kNewMenu, CommandId(57600)}, {kScreenFontMenu, kFirstScreenFontCommand}, {kToolGroupMenu, CommandId(33173)}};
  // An entry that is not found in the menu bar leaves its command out of menus_. MenuOf then
  // returns null, and UpdateCommand reports the command as disabled.
  for (const auto& [id, entry] : holders)
    if (QAction* action = window.ActionOf(entry)) menus_[id] = MenuHolding(window.menuBar()->actions(), action);
  for (CFlatToolBar* bar : {standard_, user_}) {
    Connect(bar);
    // The layouts array is indexed by the bar's toolbar number.
    bar->SetButtons(AppToolbarLayouts()[std::size_t(bar->Toolbar())]);
    window.addToolBar(Qt::TopToolBarArea, bar);
  }
  // Hidden before RestoreState, so the user bar stays hidden when no arrangement is saved; a saved
  // one may show it.
  user_->hide();
  RestoreState();
}

void Toolbars::Connect(CFlatToolBar* bar) {
  bar->run = [this](CommandId id) { window_.RouteCommand(id); };
  bar->menuOf = [this](CommandId id) { return MenuOf(id); };
  bar->tooltipOf = [this](CommandId id) { return Tooltip(id); };
  bar->hovered = [this](std::optional<CommandId> id) { ShowPrompt(id); };
  if (bar->Toolbar() != kHtmlToolbar) bar->doubleColumn = [] { return AppOptions().doubleColumn; };
  connect(bar, &QToolBar::visibilityChanged, this, [this](bool shown) {
    // Hidden bars skip UpdateStates, so a bar that becomes visible requests a pass to replace its
    // stale states.
    if (shown) window_.RequestCommandUpdate();
  });
  bar->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(bar, &QWidget::customContextMenuRequested, this,
          [this, bar](const QPoint& at) { ShowContextMenu(bar->mapToGlobal(at)); });
}

CFlatToolBar* Toolbars::Bar(int toolbar) const {
  switch (toolbar) {
    case kStandardToolbar: return standard_;
    case kUserToolbar: return user_;
    default: return nullptr;
  }
}

CFlatToolBar* Toolbars::AddHtmlBar(ChildFrame& frame) {
  auto* bar = new CFlatToolBar(kHtmlToolbar, &frame);
  Connect(bar);
  bar->SetButtons(AppToolbarLayouts()[kHtmlToolbar]);
  bar->hide();
  // The bar is placed above the frame's other widgets. With a layout that is not a box layout, the
  // bar stays a child of the frame but is not placed in any layout.
  if (auto* layout = qobject_cast<QBoxLayout*>(frame.layout())) layout->insertWidget(0, bar);
  return bar;
}

CFlatToolBar* Toolbars::HtmlBarOf(const ChildFrame& frame) {
  // Looks the bar up by the object name the constructor gave it; only direct children of the frame
  // are searched.
  return frame.findChild<CFlatToolBar*>(QString::number(RawId(ToolbarId(kHtmlToolbar))), Qt::FindDirectChildrenOnly);
}

bool Toolbars::OnCommand(CommandId id) {
  if (id == kShowStandardBar || id == kShowUserBar) {
    CFlatToolBar* bar = id == kShowStandardBar ? standard_ : user_;
    // A hidden bar is shown and a visible one is hidden; the update request refreshes the check
    // marks of the show commands.
    bar->setVisible(bar->isHidden());
    window_.RequestCommandUpdate();
    return true;
  }
  if (id == kNewMenu || id == kScreenFontMenu || id == kToolGroupMenu) {
    // Reached from a key binding rather than a button, so the menu opens at the pointer.
    if (QMenu* menu = MenuOf(id)) menu->exec(QCursor::pos());
    return true;
  }
  return false;
}

std::optional<CommandState> Toolbars::UpdateCommand(CommandId id) const {
  if (id == kShowStandardBar) return CommandState{true, !standard_->isHidden()};
  if (id == kShowUserBar) return CommandState{true, !user_->isHidden()};
  // Enabled only when its menu was found; never checked.
  if (id == kNewMenu || id == kScreenFontMenu || id == kToolGroupMenu) return CommandState{MenuOf(id) != nullptr, false};
  return std::nullopt;
}

void Toolbars::UpdateStates(const std::vector<CommandTarget*>& route) {
  standard_->UpdateStates(route);
  user_->UpdateStates(route);
  for (ChildFrame* frame : window_.Frames())
    if (CFlatToolBar* bar = HtmlBarOf(*frame)) bar->UpdateStates(route);
}

void Toolbars::Relayout() {
  standard_->SetButtons(AppToolbarLayouts()[kStandardToolbar]);
  user_->SetButtons(AppToolbarLayouts()[kUserToolbar]);
  for (ChildFrame* frame : window_.Frames())
    if (CFlatToolBar* bar = HtmlBarOf(*frame)) bar->SetButtons(AppToolbarLayouts()[kHtmlToolbar]);
  // New buttons start disabled, so their states are refreshed against the current route at once.
  UpdateStates(window_.Commands().CurrentRoute());
}

void Toolbars::SaveState(bool fullScreen) {
  const QByteArray state = window_.saveState();
  AppUserValues().SetBinary(fullScreen ? kFullScreenStateSection : kStateSection, kStateValue, state.constData(), std::size_t(state.size()));
}

void Toolbars::DefaultArrangement() {
  window_.addToolBar(Qt::TopToolBarArea, standard_);
  window_.addToolBar(Qt::TopToolBarArea, user_);
  standard_->show();
  user_->hide();
}

void Toolbars::RestoreState(bool fullScreen) {
  std::unique_ptr<IniBuffer> values = AppUserValues().Open();
  const std::optional<std::string> state =
      IniStore::GetBlob(values.get(), fullScreen ? kFullScreenStateSection : kStateSection, kStateValue);
  // A missing or empty blob leaves the current arrangement untouched.
  if (!state || state->empty()) return;
  // A blob that Qt rejects resets both bars to the top, with the standard bar shown and the user
  // bar hidden.
  if (!window_.restoreState(QByteArray(state->data(), qsizetype(state->size())))) DefaultArrangement();
}

QString Toolbars::Tooltip(CommandId id) const {
  TooltipSources sources;
  sources.templateName = [](int i) -> std::optional<std::string> {
    const std::vector<TemplateEntry>& entries = AppTemplates().entries;
    // An out-of-range index gives nullopt rather than a name.
    if (i < 0 || i >= int(entries.size())) return std::nullopt;
    return Utf16ToUtf8(entries[std::size_t(i)].description);
  };
  sources.toolName = [](int i) -> std::optional<std::string> {
    const std::vector<ToolRecord>& tools = AppToolGroups().tools();
    if (i < 0 || i >= int(tools.size())) return std::nullopt;
    // Mnemonic marks are stripped from the tool's menu text before it appears in a tooltip.
    return Utf16ToUtf8(ToolTextWithoutMnemonic(tools[std::size_t(i)].text));
  };
  sources.keyName = [this](CommandId c) {
    const std::optional<KeyChord> key = window_.Keys().MenuKeyOf(c);
    // A command with no menu key contributes an empty string.
    return key ? KeyChordText(*key) : std::string();
  };
  return QString::fromStdString(ButtonTooltip(id, sources));
}

QMenu* Toolbars::MenuOf(CommandId id) const {
  auto it = menus_.find(id);
  return it == menus_.end() ? nullptr : it->second;
}

void Toolbars::ShowPrompt(std::optional<CommandId> id) {
  // nullopt means the pointer left a button, so the idle message is shown.
  window_.StatusModel().SetText(id ? CommandPrompt(*id) : std::string(LoadString(ids::kIdleMessage)));
}

void Toolbars::ShowContextMenu(const QPoint& global) {
  QMenu menu;
  for (CommandId id : {kShowStandardBar, kShowUserBar})
    if (QAction* a = window_.ActionOf(id)) menu.addAction(a);
  menu.addSeparator();
  QAction* customize = menu.addAction(ToQ(LoadString(ids::kToolbarCustomize)));
  // Only the customize entry is handled here. The two show entries are the window's own actions,
  // so choosing them acts exactly as those actions do.
  if (menu.exec(global) == customize) RunToolbarPage(window_);
}

}  // namespace kastrell
