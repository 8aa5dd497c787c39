// Key bindings and keystroke recordings in the real main window on Qt's
// offscreen platform: a "default.key" read at start rebinds keys, menus show
// them after a tab, the keys run their commands; a recording of a find,
// typing and Home plays back elsewhere and reaches its slot file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include "app/GlobalOptions.h"
#include "app/KeyCategories.h"
#include "app/KeyboardMap.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "platform/Utf.h"
#include "ui/KeyboardPage.h"
#include "ui/KeystrokeRecordings.h"
#include "ui/WindowTestSupport.h"

namespace kastrell {
namespace {

using KeystrokeWindow = test::WindowTest;

// Returns a zero-based line of the pane's document as UTF-8, so the checks compare against plain
// string literals.
std::string Line(EditorWidget& pane, std::int32_t line) {
  return Utf16ToUtf8(pane.View().Doc().Buffer().LineView(line));
}

// kHadCtrlK is the command that the built-in table binds to Ctrl+K; the keyboard page test below
// finds it on Ctrl+K again after a reset.
constexpr CommandId kTranspose{12771}, kHadCtrlK{33063}, kLineStart{32961};

TEST_F(KeystrokeWindow, DefaultKeyRebindsKeysThatMenusShowAndThatRunTheirCommands) {
  BindingTable table = BindingTable::BuiltIn();
  table.Assign(kTranspose, KeyChord{'K', KeyChord::kCtrl});
  table.Assign(kLineStart, KeyChord{'1', KeyChord::kShift});
  std::vector<StoredBinding> stored = table.Bindings();
  // A stored entry with no modifier and the character '~' binds a typed character rather than a
  // key; rebuilding through FromStored gives it the same path a file read takes.
  stored.push_back(StoredBinding{0, u'~', std::uint16_t(RawId(kLineStart))});  // a character binding
  table = BindingTable::FromStored(stored);
  ASSERT_FALSE(StoreBindings(*CurrentPlatform().files, home / "kastrell/default.key", table));

  MainWindow rebound;  // reads "default.key" as it starts
  QAction* transpose = rebound.ActionOf(kTranspose);
  ASSERT_NE(transpose, nullptr);
  EXPECT_TRUE(transpose->text().endsWith(QStringLiteral("\tCtrl+K"))) << transpose->text().toStdString();
  // The command that lost Ctrl+K to transpose must show no key after a tab, if it has a menu item
  // at all.
  if (QAction* old = rebound.ActionOf(kHadCtrlK)) {
    EXPECT_FALSE(old->text().contains(QLatin1Char('\t')));
  }

  const std::string path = home / "keys.txt";
  test::WriteBytes(path, "xyz\n");
  rebound.resize(700, 420);
  rebound.show();
  ASSERT_TRUE(rebound.OpenDocumentFile(path));
  QApplication::processEvents();
  EditorWidget& pane = rebound.ActiveFrame()->ActivePane();
  // Trace on "xyz": End puts the caret after z, Shift+1 runs line start, "#" gives "#xyz" with the
  // caret at 1, and Ctrl+K swaps '#' and 'x' into "x#yz".
  QTest::keyClick(&pane, Qt::Key_End);
  // X11 reports Shift+1 as "!": the binding of Shift+1 runs.
  QTest::keyClick(&pane, Qt::Key_Exclam, Qt::ShiftModifier);
  QTest::keyClicks(&pane, QStringLiteral("#"));
  EXPECT_EQ(Line(pane, 0), "#xyz");
  QTest::keyClick(&pane, Qt::Key_K, Qt::ControlModifier);  // transposes the units around the caret
  EXPECT_EQ(Line(pane, 0), "x#yz");
  QTest::keyClick(&pane, Qt::Key_End);
  // After End, '~' moves the caret to column 0 through its command, so the typed '!' lands in
  // front: "!x#yz".
  QTest::keyClicks(&pane, QStringLiteral("~!"));  // "~" runs its command, "!" is typed
  EXPECT_EQ(Line(pane, 0), "!x#yz");

  // A new table relabels every item once.
  rebound.SetBindings(BindingTable::BuiltIn());
  // Only one tab in the label shows the new key replaced the old one instead of being appended.
  EXPECT_TRUE(transpose->text().endsWith(QStringLiteral("\tCtrl+T")));
  EXPECT_EQ(transpose->text().count(QLatin1Char('\t')), 1);
}

TEST_F(KeystrokeWindow, ARecordedFindTypingAndHomePlaysBackAndIsKeptAtExit) {
  EditorWidget& pane = Open("a key\nb key\nc key\n", "rec.txt");
  KeystrokeRecordings& rec = window.Recordings();
  rec.StartRecording(0);
  // Command 32924 is shown checked while recording and unchecked after it stops.
  EXPECT_TRUE(window.CommandStateOf(CommandId(32924)).checked);
  SearchRecord find;
  find.settings.findText = u"key";
  // Finding "key" selects it in "a key"; the typed K replaces it, Home, "#" and Down follow,
  // giving five entries.
  ASSERT_TRUE(rec.Find(find));  // as the Find dialog's request runs it
  QTest::keyClicks(&pane, QStringLiteral("K"));
  QTest::keyClick(&pane, Qt::Key_Home);
  QTest::keyClicks(&pane, QStringLiteral("#"));
  QTest::keyClick(&pane, Qt::Key_Down);
  rec.StopRecording();
  EXPECT_FALSE(window.CommandStateOf(CommandId(32924)).checked);
  ASSERT_EQ(rec.Slots()[0].size(), 5u);
  EXPECT_EQ(rec.Slots()[0][0].code, 57636);
  EXPECT_EQ(rec.Slots()[0][0].text, u"0001100000003key");
  EXPECT_EQ(rec.Slots()[0][1], (RecordEntry{0, u"K"}));
  // Home is recorded as the line-start command, not as a key.
  EXPECT_EQ(rec.Slots()[0][2], (RecordEntry{32961, u""}));
  EXPECT_EQ(Line(pane, 0), "#a K");

  rec.Play(0, 2);
  EXPECT_EQ(Line(pane, 1), "#b K");
  EXPECT_EQ(Line(pane, 2), "#c K");

  window.WriteSettingsForClose();
  const std::string bytes = test::TempDir::Read(home / "kastrell/default0_mac");
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x24\xE1\x00\x00", 4));
  // The find text is kept in the slot file followed by a zero byte.
  EXPECT_NE(bytes.find(std::string("key\0", 4)), std::string::npos);
}

TEST_F(KeystrokeWindow, TheKeyboardPageAssignsAKeyAndResetAllThenOkDeletesDefaultKey) {
  const std::string path = home / "kastrell/default.key";
  KeyboardPage page(window.Bindings(), [this](const BindingTable& t) { return ApplyBindings(window, t); }, &window);
  const std::span<const std::uint16_t> edit = KeyCategories()[2].commands;
  // The command list of category 2 is chosen by position, so the row is transpose's index in that
  // list.
  const auto row = std::find(edit.begin(), edit.end(), RawId(kTranspose)) - edit.begin();
  page.ChooseCategory(2);
  page.ChooseCommand(int(row));
  ASSERT_EQ(page.Command(), kTranspose);
  page.SetKey(KeyChord{'K', KeyChord::kCtrl});
  page.Assign();
  // Two keys mean Ctrl+K was added beside transpose's existing key rather than replacing it.
  ASSERT_EQ(page.Keys()->count(), 2);
  EXPECT_EQ(page.Keys()->item(0)->text(), QStringLiteral("Ctrl + K"));
  ASSERT_TRUE(page.Apply());
  EXPECT_EQ(window.Keys().Find(KeyChord{'K', KeyChord::kCtrl}), kTranspose);
  // Apply both installs the table in the window and writes default.key with the encoded bindings.
  EXPECT_EQ(test::TempDir::Read(path), EncodeKeyBindingFile(page.Table().Bindings()));
  EXPECT_TRUE(window.ActionOf(kTranspose)->text().endsWith(QStringLiteral("\tCtrl+K")));

  // Applying a reset table removes default.key instead of writing the built-in bindings, and
  // Ctrl+K goes back to its built-in command.
  page.ResetAll();
  ASSERT_TRUE(page.Apply());
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(window.Keys().Find(KeyChord{'K', KeyChord::kCtrl}), kHadCtrlK);
}

TEST_F(KeystrokeWindow, TheSlotDialogListsLabelsAndReturnIsOk) {
  RecordingSlotArray slots;
  RecordingSlotDialog dialog(slots, 3, &window);
  EXPECT_EQ(dialog.Slot(), 3);
  ASSERT_EQ(dialog.List()->count(), kRecordingSlots);
  dialog.LabelField()->setText(QStringLiteral("wrap lines"));
  dialog.ChangeLabel();
  EXPECT_EQ(AppOptions().recordingNames[3], u"wrap lines");
  // The list numbers slots from one, so slot 3 shows as "4: …".
  EXPECT_EQ(dialog.List()->item(3)->text(), QStringLiteral("4: wrap lines"));
  dialog.show();
  QApplication::processEvents();
  QTest::keyClick(dialog.List(), Qt::Key_Return);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // The label lives in the shared application options, so it is cleared to keep other tests
  // unaffected.
  AppOptions().recordingNames[3].clear();
}

TEST_F(KeystrokeWindow, TheKeyboardMapOpensAsANewDocument) {
  window.show();
  // Command 33243 opens the key map as a new document: its first line is the File menu's name, and
  // entry lines are indented by two spaces.
  ASSERT_TRUE(window.RouteCommand(CommandId(33243)));
  ChildFrame* frame = window.ActiveFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(Line(frame->ActivePane(), 0), LoadString(ids::kMenuFile));
  EXPECT_EQ(Utf16ToUtf8(frame->ActiveView().Doc().Buffer().LineView(2)).substr(0, 2), "  ");
}

}  // namespace
}  // namespace kastrell
