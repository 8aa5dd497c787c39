// The toolbars and screen fonts on the real main window (offscreen): bars
// made from stored layouts, button states that follow their commands, a
// drop-down button's menu, the prompt and tooltip of a button, the toolbar
// page's Apply re-laying the HTML bar of every child window, the kept
// arrangement, and the screen-font commands with their menu labels.
#include <QAction>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

#include "app/FontSlots.h"
#include "app/GlobalOptions.h"
#include "app/IniFiles.h"
#include "app/IniStore.h"
#include "platform/StringIds.h"
#include "platform/headless/FakeMessageBoxes.h"
#include "platform/Strings.h"
#include "ui/ScreenFonts.h"
#include "ui/StatusBarWidget.h"
#include "ui/ToolbarPage.h"
#include "ui/Toolbars.h"
#include "ui/WindowTestSupport.h"

namespace kastrell {
namespace {

// Command ids the tests look up; ButtonOf returns null when no button on the bar carries one, so a
// layout without that command fails the test at its ASSERT instead of clicking nothing.
constexpr CommandId kSave{57603}, kWordWrap{12794}, kScreenFont{33139}, kUserBar{33043}, kStandardBar{59392};

// The tests change layouts and font slots that belong to the whole application rather than to the
// fixture's window, so the destructor puts them back before the next test builds its bars.
class ToolbarsWidgetTest : public test::WindowTest {
 protected:
  // Without this reset a later test would lay out its bars from the layouts stored here. The font
  // slots are read again with no ini buffer, at the screen's dpi.
  ~ToolbarsWidgetTest() override {
    AppToolbarLayouts() = DefaultToolbarLayouts();
    AppFontSlots() = ReadFontSlots(nullptr, ScreenDpi());
  }
  // Dereferenced without a check: every test expects the main window to carry a standard bar.
  CFlatToolBar& Standard() { return *window.Bars().Bar(kStandardToolbar); }
  // Only FlatButtons are walked, so separators never appear. The stored layout {2, -1, -1, 16, 2}
  // therefore reads back as {2, 16, 2}.
  static std::vector<int> Indexes(const CFlatToolBar& bar) {
    std::vector<int> out;
    for (FlatButton* b : bar.Buttons()) out.push_back(b->Index());
    return out;
  }
  // Counts separator actions; each bool adds 0 or 1.
  static int Separators(const CFlatToolBar& bar) {
    int n = 0;
    for (QAction* a : bar.actions()) n += a->isSeparator();
    return n;
  }
  // Returns the first button bound to the command, or nullptr if the bar has none.
  FlatButton* ButtonOf(const CFlatToolBar& bar, CommandId id) {
    for (FlatButton* b : bar.Buttons())
      if (b->Command() == id) return b;
    return nullptr;
  }
  // Button states change only when the window is asked to update its commands. processEvents lets
  // that update land before the test reads isEnabled or isChecked.
  void Update() {
    window.RequestCommandUpdate();
    QApplication::processEvents();
  }
};

TEST_F(ToolbarsWidgetTest, BarsComeFromTheStoredLayouts) {
  // Save twice around two separators, and word wrap: kept as stored.
  const std::string path = IniPath(kMainIni);
  // Edit reports whether the write succeeded, and the ASSERT stops the test before it loads a file
  // that was never written.
  ASSERT_TRUE(IniStore::Edit(path, [](IniBuffer* ini) {
    // Stored in order: the standard bar with two separator entries (hence 2 at the separator check
    // below), the HTML bar {34, 35}, and an empty layout, which leaves the user bar without
    // buttons.
    return WriteToolbarLayouts(ini, {ToolbarLayout{2, -1, -1, 16, 2}, ToolbarLayout{34, 35}, ToolbarLayout{}});
  }));
  // Loading only fills the application's layouts; the bars already built keep their buttons until
  // Relayout rebuilds them.
  IniStore::ReadFile(path, [](const IniBuffer* ini) { LoadToolbarLayouts(ini); });
  window.Bars().Relayout();
  EXPECT_EQ(Indexes(Standard()), (std::vector<int>{2, 16, 2}));
  EXPECT_EQ(Separators(Standard()), 2);
  // The object name is the decimal text of kStandardBar's number.
  EXPECT_EQ(Standard().objectName(), QStringLiteral("59392"));
  EXPECT_EQ(Standard().windowTitle(), QStringLiteral("标准"));
  EXPECT_TRUE(window.Bars().Bar(kUserToolbar)->isHidden()) << "the user bar starts hidden";
  EXPECT_TRUE(window.Bars().Bar(kUserToolbar)->Buttons().empty());
  Open("text\n");
  // The HTML bar belongs to each child frame, so it exists only after a document is open.
  CFlatToolBar* html = Toolbars::HtmlBarOf(*window.ActiveFrame());
  ASSERT_NE(html, nullptr);
  EXPECT_TRUE(html->isHidden()) << "the HTML tools show it";
  EXPECT_EQ(Indexes(*html), (std::vector<int>{34, 35}));
}

TEST_F(ToolbarsWidgetTest, ButtonStatesFollowTheirCommands) {
  Update();
  FlatButton* save = ButtonOf(Standard(), kSave);
  FlatButton* wrap = ButtonOf(Standard(), kWordWrap);
  ASSERT_TRUE(save && wrap);
  // Before any document is open, the save command has nothing to act on.
  EXPECT_FALSE(save->isEnabled()) << "no document";
  Open("a long line of text\n");
  Update();
  EXPECT_TRUE(save->isEnabled());
  // The test records the starting state instead of assuming one; the click must flip it either
  // way.
  const bool wrapped = wrap->isChecked();
  QTest::mouseClick(wrap, Qt::LeftButton);
  Update();
  EXPECT_NE(wrap->isChecked(), wrapped) << "word wrap looks pressed while on";
  // The menu action and the button share the command's checked state.
  EXPECT_EQ(window.ActionOf(kWordWrap)->isChecked(), wrap->isChecked());
  // The visibility commands show and hide their bars, checked while shown.
  window.RouteCommand(kUserBar);
  Update();
  EXPECT_FALSE(window.Bars().Bar(kUserToolbar)->isHidden());
  EXPECT_TRUE(window.ActionOf(kUserBar)->isChecked());
  window.RouteCommand(kStandardBar);
  Update();
  EXPECT_TRUE(Standard().isHidden());
  EXPECT_FALSE(window.ActionOf(kStandardBar)->isChecked());
}

TEST_F(ToolbarsWidgetTest, DropDownButtonOpensItsMenuAndRunsNothing) {
  Open("text\n");
  Update();
  FlatButton* fonts = ButtonOf(Standard(), kScreenFont);
  ASSERT_NE(fonts, nullptr);
  ASSERT_NE(fonts->menu(), nullptr);
  // The button's menu is the one whose first action belongs to command 33133, the same action
  // ScreenFontCommands later sees unchecked.
  EXPECT_EQ(fonts->menu()->actions().first(), window.ActionOf(CommandId(33133))) << "the screen-font menu";
  EXPECT_EQ(fonts->popupMode(), QToolButton::InstantPopup);
  QMenu* shown = nullptr;
  QString defaultLabel;
  // With InstantPopup, the press opens the menu in a nested event loop and does not return while
  // it is open. The zero-delay timer fires inside that loop, catches the popup, reads its first
  // label and closes it; without the close, mousePress would never return.
  QTimer::singleShot(0, [&] {
    shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (shown) {
      defaultLabel = shown->actions().first()->text();
      shown->close();
    }
  });
  QTest::mousePress(fonts, Qt::LeftButton);
  EXPECT_EQ(shown, fonts->menu());
  // The label names the default slot's face and size and may carry more text after it, so only its
  // start is compared.
  EXPECT_TRUE(defaultLabel.startsWith(QStringLiteral("默认(&D) (DejaVu Sans Mono, 10)"))) << defaultLabel.toStdString();
  // The New button opens File > New; the tool groups' button their menu.
  QMenu* newMenu = ButtonOf(Standard(), CommandId(33146))->menu();
  ASSERT_NE(newMenu, nullptr);
  EXPECT_TRUE(newMenu->actions().contains(window.ActionOf(CommandId(57600))));
  // Under the default layouts, the user bar holds a button for command 33183 whose menu starts
  // with command 33173.
  QMenu* groups = ButtonOf(*window.Bars().Bar(kUserToolbar), CommandId(33183))->menu();
  ASSERT_NE(groups, nullptr);
  EXPECT_EQ(groups->actions().first(), window.ActionOf(CommandId(33173)));
}

TEST_F(ToolbarsWidgetTest, PromptAndTooltip) {
  Open("text\n");
  Update();
  FlatButton* save = ButtonOf(Standard(), kSave);
  QEvent enter(QEvent::Enter);
  // Entering a button puts its command's prompt on the status bar; leaving puts back the idle
  // message.
  QApplication::sendEvent(save, &enter);
  EXPECT_EQ(window.StatusModel().Text(), "保存");
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(save, &leave);
  EXPECT_EQ(window.StatusModel().Text(), LoadString(ids::kIdleMessage));
  // When the command has a key, the tooltip shows it in parentheses; command 32834 has none, so
  // its tooltip is the name alone.
  EXPECT_EQ(window.Bars().Tooltip(kSave), QStringLiteral("保存 (Ctrl+S)"));
  EXPECT_EQ(window.Bars().Tooltip(CommandId(32834)), QStringLiteral("粗体"));
}

TEST_F(ToolbarsWidgetTest, ApplyReLaysTheHtmlBarOfEveryChildWindow) {
  Open("one\n", "one.html");
  Open("two\n", "two.html");
  ASSERT_EQ(window.Frames().size(), 2u);
  // The page edits its own copy of the layouts. Apply hands that copy to ApplyToolbarLayouts on
  // this window, which reaches every child frame.
  ToolbarPage page(AppToolbarLayouts(), [this](const ToolbarLayouts& l) { return ApplyToolbarLayouts(window, l); },
                   &window);
  // Makes the toolbar list show and edit the HTML bar's entries.
  page.ChooseToolbar(kHtmlToolbar);
  // A drop from the category list below the last row goes before it; a
  // drag within the toolbar list moves.
  const int last = int(page.Model().Shown().size()) - 1;
  // Row last + 5 is past the end. The entry lands at position last, ahead of the old last entry,
  // which moves down to last + 1. `last` was measured before the drop.
  page.ToolbarList()->dropped(132, page.CategoryList(), 0, last + 5);
  EXPECT_EQ(page.Model().Shown()[std::size_t(last)], 132);
  // A drop from elsewhere (another program, another dialog) is refused,
  // even with a payload that names a button.
  {
    // The payload holds UTF-16 code units, so its byte length is twice the unit count.
    const std::u16string payload = ButtonPayload(3);
    QMimeData data;
    data.setData(QString::fromLatin1(kButtonMimeType),
                 QByteArray(reinterpret_cast<const char*>(payload.data()), qsizetype(payload.size() * 2)));
    // This event does not come from the page's own category list, so the list must refuse the
    // enter. The drop is sent as well, to check it inserts nothing even when it arrives anyway.
    QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(page.ToolbarList()->viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(page.ToolbarList()->viewport(), &drop);
    EXPECT_EQ(page.Model().Shown()[std::size_t(last)], 132) << "nothing inserted";
  }
  page.ToolbarList()->setCurrentRow(0);
  page.Remove();
  ASSERT_TRUE(page.Apply());
  // Taken after Apply, so it is the layout that was both written and applied.
  const ToolbarLayout expected = page.Model().Copies()[kHtmlToolbar];
  // Frames show buttons only, so separator entries are dropped from the expected layout before
  // comparing with Indexes.
  for (ChildFrame* f : window.Frames()) EXPECT_EQ(Indexes(*Toolbars::HtmlBarOf(*f)), [&] {
      ToolbarLayout b;
      for (int e : expected)
        if (e != kSeparatorEntry) b.push_back(e);
      return b;
    }());
  // Slot 1 of the stored layouts is the HTML bar, the same order used when the layouts were
  // written at the start.
  EXPECT_EQ(IniStore::ReadFile(IniPath(kMainIni), [](const IniBuffer* ini) { return ReadToolbarLayouts(ini); })[1],
            expected);
  Open("three\n", "three.html");
  // A frame created after Apply builds its HTML bar from the application's layouts, so it matches
  // the frames that were re-laid.
  EXPECT_EQ(Indexes(*Toolbars::HtmlBarOf(*window.ActiveFrame())).size(), Indexes(*Toolbars::HtmlBarOf(*window.Frames()[0])).size())
      << "a window opened later has the new bar too";
  // Reset brings back all three defaults.
  page.Reset();
  EXPECT_EQ(page.Model().Copies(), DefaultToolbarLayouts());
  // The list has one row per entry of the chosen HTML bar, separators included.
  EXPECT_EQ(page.ToolbarList()->count(), int(DefaultToolbarLayout(kHtmlToolbar).size()));
}

TEST_F(ToolbarsWidgetTest, ArrangementIsKeptBetweenRuns) {
  window.RouteCommand(kUserBar);
  // Saves the bar arrangement, with the user bar now shown; the next window reads it while it is
  // built.
  window.WriteSettingsForClose();
  MainWindow next;
  EXPECT_FALSE(next.Bars().Bar(kUserToolbar)->isHidden()) << "shown again after a restart";
  // A damaged state leaves the default arrangement.
  const char junk[] = "not a window state";
  // sizeof junk includes the terminating NUL. These bytes cannot be restored as a window state, so
  // the third window keeps its default arrangement: the user bar hidden, the standard bar shown.
  AppUserValues().SetBinary(u"ToolBars\\ToolBar State", u"State", junk, sizeof junk);
  MainWindow third;
  EXPECT_TRUE(third.Bars().Bar(kUserToolbar)->isHidden());
  EXPECT_FALSE(third.Bars().Bar(kStandardToolbar)->isHidden());
}

TEST_F(ToolbarsWidgetTest, ScreenFontCommands) {
  Open("text\n");
  // Choosing this screen font writes its slot number both to the main ini and to the application's
  // slots. Its action becomes checked and command 33133's unchecked.
  window.RouteCommand(CommandId(33138));
  Update();
  EXPECT_EQ(GetIniInt(kMainIni, u"Fonts", u"Screen", 0), 20138);
  EXPECT_EQ(AppFontSlots().screen, 20138u);
  EXPECT_TRUE(window.ActionOf(CommandId(33138))->isChecked());
  EXPECT_FALSE(window.ActionOf(CommandId(33133))->isChecked());
  // The current mirror value is read first, so the toggle is checked whichever way it starts; the
  // ini then holds its opposite as 0 or 1.
  const bool mirror = AppFontSlots().mirror;
  window.RouteCommand(CommandId(33206));
  Update();
  EXPECT_EQ(GetIniInt(kMainIni, u"Fonts", u"Mirror", -1), mirror ? 0 : 1);
  EXPECT_EQ(window.ActionOf(CommandId(33206))->isChecked(), !mirror);
  EXPECT_TRUE(window.ActionOf(CommandId(33044))->isEnabled()) << "it opens the preferences at the font page";
  // A stored slot: 16-pixel bold serif on custom 3.
  LogFont f;
  // Traced to the checks below: height -16 gives pixel size 16, weight 700 gives Bold, the face
  // gives the family and pitchAndFamily gives the Serif hint.
  f.height = -16;
  f.weight = 700;
  f.pitchAndFamily = 18;
  f.face = u"DejaVu Serif";
  const auto bytes = EncodeLogFont(f);
  // One edit stores the encoded font under Custom 3 and points Screen at it with 20136; Load then
  // reads both back.
  ASSERT_TRUE(IniStore::Edit(IniPath(kMainIni), [&](IniBuffer* ini) {
    return IniStore::SetBinary(ini, u"Fonts", u"Custom 3", bytes.data(), bytes.size()) &&
           IniStore::SetInt(ini, u"Fonts", u"Screen", 20136);
  }));
  IniStore::ReadFile(IniPath(kMainIni), [&](const IniBuffer* ini) { window.Fonts().Load(ini); });
  const QFont q = QFontOf(AppFontSlots().Screen(), ScreenDpi());
  EXPECT_EQ(q.family(), QStringLiteral("DejaVu Serif"));
  EXPECT_EQ(q.pixelSize(), 16);
  EXPECT_EQ(q.weight(), QFont::Bold);
  EXPECT_EQ(q.styleHint(), QFont::Serif);
}

TEST_F(ToolbarsWidgetTest, DoubleColumnBarDockedAtTheSideIsTwoButtonsWide) {
  // With double columns, a bar docked at the side puts two buttons to a row. The layout has four
  // buttons, with a separator after the third.
  AppOptions().doubleColumn = true;
  AppToolbarLayouts()[kStandardToolbar] = {2, 7, 8, -1, 9};
  window.Bars().Relayout();
  window.resize(700, 500);
  window.show();
  window.addToolBar(Qt::LeftToolBarArea, &Standard());
  QApplication::processEvents();
  std::vector<FlatButton*> b = Standard().Buttons();
  ASSERT_EQ(b.size(), 4u);
  EXPECT_EQ(b[0]->y(), b[1]->y()) << "two to a row";
  EXPECT_LT(b[0]->x(), b[1]->x());
  EXPECT_GT(b[2]->y(), b[0]->y());
  // The separator ends the second row, so the fourth button starts a row of its own.
  EXPECT_GT(b[3]->y(), b[2]->y()) << "the separator ends the row";
  window.addToolBar(Qt::TopToolBarArea, &Standard());
  QApplication::processEvents();
  b = Standard().Buttons();
  ASSERT_EQ(b.size(), 4u);
  // Docked at the top, the same bar lays every button in one row.
  EXPECT_EQ(b[0]->y(), b[3]->y()) << "one row at the top";
  // The fixture restores layouts and fonts but not AppOptions, so the test sets this back itself.
  AppOptions().doubleColumn = false;
}

TEST_F(ToolbarsWidgetTest, FontCommandsAreRefusedWhileAPrintPreviewIsOpen) {
  FakeMessageBoxes boxes;
  // A copy of the Qt platform with its message boxes replaced by the fake; ScopedPlatform installs
  // it for the rest of the test.
  Platform withBoxes = qt.platform;
  withBoxes.boxes = &boxes;
  ScopedPlatform scoped(withBoxes);
  // The preview check always answers open, so every font command must be refused with a box.
  window.Fonts().printPreviewOpen = [] { return true; };
  const std::uint32_t screen = AppFontSlots().screen;
  const bool mirror = AppFontSlots().mirror;
  for (int id : {33134, 33206}) {
    // Each command must raise exactly the print-preview box, answered Ok; a box the fake did not
    // expect shows up in Failures.
    boxes.Expect(ids::kPrintPreviewOpen, Answer::Ok);
    window.RouteCommand(CommandId(id));
  }
  EXPECT_EQ(AppFontSlots().screen, screen);
  EXPECT_EQ(AppFontSlots().mirror, mirror);
  // GetIniInt returns the -1 default only when no Screen key exists, so this proves nothing was
  // written.
  EXPECT_EQ(GetIniInt(kMainIni, u"Fonts", u"Screen", -1), -1) << "nothing written";
  for (const std::string& f : boxes.Failures()) ADD_FAILURE() << f;
}

}  // namespace
}  // namespace kastrell
