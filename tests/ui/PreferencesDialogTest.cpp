// The preferences dialog in the real main window on Qt's offscreen platform,
// in both languages: pages chosen by typing, OK, Apply, Cancel and Escape,
// what an open document shows after OK (line height, colours, font), a
// failed write that keeps the dialog open, and the commands that open it at
// a page.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <functional>
#include <map>

#include "app/Directories.h"
#include "app/FontSlots.h"
#include "app/GlobalOptions.h"
#include "app/IniFiles.h"
#include "app/IniStore.h"
#include "app/Language.h"
#include "app/UserValues.h"
#include "platform/qt/QtPlatform.h"
#include "support/TempDir.h"
#include "lang/FileTypes.h"
#include "ui/ChildFrame.h"
#include "ui/EditorWidget.h"
#include "ui/ColorsPage.h"
#include "ui/FontsPage.h"
#include "ui/MainWindow.h"
#include "ui/PreferencesDialog.h"
#include "ui/SideWindow.h"
#include "ui/StartUp.h"
#include "view/DocumentSession.h"
#include "view/FontMetrics.h"

namespace kastrell {
namespace {

int argc = 1;
char name[] = "test_ui_preferences";
char* argv[] = {name, nullptr};

constexpr CommandId kPreferences{12783}, kSetFont{33044}, kSetPrinterFont{33230}, kSelectorOptions{33249};

// A main window in the language of the parameter (0: Chinese, 1252: English)
// with its own settings folder.
class PreferencesTest : public ::testing::TestWithParam<int> {
 protected:
  PreferencesTest() {
    ::setenv("XDG_CONFIG_HOME", home.Path().c_str(), 1);
    ::setenv("XDG_STATE_HOME", (home / "state").c_str(), 1);
    UserValues(home / "kastrell/registry_u.ini").SetInt(user_values::kInstall, user_values::kLanguage, GetParam());
    PrepareStart();
    LoadWindowSettings();
    window = std::make_unique<MainWindow>();
    // Message boxes are answered and remembered.
    connect = QObject::connect(&boxes, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        messages.push_back(box->text());
        box->accept();
      }
    });
    boxes.start(10);
  }
  ~PreferencesTest() override {
    boxes.stop();
    window.reset();
    SetLanguageStrings(nullptr);
  }

  void OpenDocument() {
    const std::string path = home / "sample.c";
    test::WriteBytes(path, "int main() {}\nline two\n");
    window->resize(700, 420);
    window->show();
    ASSERT_TRUE(window->OpenDocumentFile(path));
    QApplication::processEvents();
  }

  // Runs command id (which opens the dialog modally) and drive(dialog) once
  // it shows; drive closes it.
  void WithDialog(CommandId id, const std::function<void(PreferencesDialog&)>& drive) {
    bool driven = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<PreferencesDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      driven = true;
      drive(*dialog);
      if (dialog->isVisible()) dialog->reject();
    });
    ASSERT_TRUE(window->RouteCommand(id));
    EXPECT_TRUE(driven);
  }

  std::u16string Stored(std::u16string_view section, std::u16string_view key) {
    return IniStore::ReadString(IniPath(kMainIni), section, key, u"<none>").value_or(u"<none>");
  }

  bool English() const { return GetParam() == kEnglishLanguage; }

  QApplication app{argc, argv};
  QtPlatform qt;
  ScopedPlatform installed{qt.platform};
  test::TempDir home;
  std::unique_ptr<MainWindow> window;
  QTimer boxes;
  QMetaObject::Connection connect;
  std::vector<QString> messages;
};

// The list has the focus and the page titles of the language; typing the
// start of a title selects the page; Escape closes without writing; the
// next opening starts at the page last shown.
TEST_P(PreferencesTest, PagesByKeyboardAndEscapeCancels) {
  OpenDocument();
  WithDialog(kPreferences, [&](PreferencesDialog& d) {
    QListWidget* list = d.List();
    EXPECT_EQ(d.focusWidget(), list);
    ASSERT_EQ(list->count(), 14);
    EXPECT_EQ(list->item(0)->text(), English() ? QStringLiteral("General") : QStringLiteral("常规"));
    EXPECT_EQ(list->item(13)->text(), English() ? QStringLiteral("Tools") : QStringLiteral("工具"));
    // Typed as a user's keyboard sends it: a key press with its text.
    for (QChar c : English() ? QStringLiteral("Di") : QStringLiteral("显")) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QApplication::sendEvent(list, &press);
    }
    EXPECT_EQ(d.CurrentOrder(), 20);
    EXPECT_FALSE(d.ApplyButton()->isEnabled());
    d.Current()->findChild<QCheckBox*>(QStringLiteral("ruler"))->click();
    EXPECT_TRUE(d.ApplyButton()->isEnabled());
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
  });
  EXPECT_EQ(Stored(u"Options", u"Ruler"), u"<none>");
  EXPECT_TRUE(AppOptions().ruler);
  EXPECT_EQ(window->focusWidget(), static_cast<QWidget*>(&window->ActiveFrame()->ActivePane()));
  WithDialog(kPreferences, [&](PreferencesDialog& d) { EXPECT_EQ(d.CurrentOrder(), 20); });
}

// Line spacing typed into its field and Enter (OK): the open document's rows
// are taller at once, and only that key was written.
TEST_P(PreferencesTest, EnterInAFieldPressesOkAndTheLineHeightFollows) {
  OpenDocument();
  const std::int32_t before = AppEditorFont().Metrics().lineHeight;
  WithDialog(kPreferences, [&](PreferencesDialog& d) {
    d.ShowPage(20);
    auto* space = d.Current()->findChild<QSpinBox*>(QStringLiteral("lineSpace"));
    ASSERT_NE(space, nullptr);
    space->setFocus();
    space->selectAll();
    QTest::keyClicks(space, QStringLiteral("50"));
    QTest::keyClick(space, Qt::Key_Return);
    EXPECT_FALSE(d.isVisible());
  });
  EXPECT_EQ(AppOptions().lineSpace, 50);
  EXPECT_GT(AppEditorFont().Metrics().lineHeight, before);
  EXPECT_EQ(Stored(u"Options", u"Line Space"), u"50");
  EXPECT_EQ(Stored(u"Options", u"Ruler"), u"<none>");
  EXPECT_TRUE(messages.empty());
}

// Apply writes and applies and stays open with Apply disabled; Cancel after
// it keeps what was applied; later edits are dropped.
TEST_P(PreferencesTest, ApplyKeepsTheDialogOpenAndCancelKeepsWhatWasApplied) {
  OpenDocument();
  WithDialog(kPreferences, [&](PreferencesDialog& d) {
    d.ShowPage(30);
    auto* home = d.Current()->findChild<QCheckBox*>(QStringLiteral("altHome"));
    home->click();
    d.ApplyButton()->click();
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(d.ApplyButton()->isEnabled());
    d.Current()->findChild<QCheckBox*>(QStringLiteral("dragDrop"))->click();
    d.reject();
  });
  EXPECT_TRUE(AppOptions().altHome);
  EXPECT_EQ(Stored(u"Options", u"Alt Home"), u"1");
  EXPECT_TRUE(AppOptions().dragDrop);
  EXPECT_EQ(Stored(u"Options", u"DragDrop"), u"<none>");
}

// A scheme fills the slots; after OK the panes paint with them (the
// program's colours are the page's), and "Colors" holds them.
TEST_P(PreferencesTest, ColoursAfterOk) {
  OpenDocument();
  WithDialog(kPreferences, [&](PreferencesDialog& d) {
    d.ShowPage(50);
    auto* page = dynamic_cast<ColorsPage*>(d.Current());
    ASSERT_NE(page, nullptr);
    page->ChooseScheme(2);  // Dark
    page->ChooseSlot(3);
    page->SetColour(false, 0x00AA00);
    d.findChild<QPushButton*>(QStringLiteral("preferencesOk"))->click();
  });
  EXPECT_EQ(AppViewStyle().colours.Bg(ColourSlot::Text), 0x1E1E1Eu);
  EXPECT_EQ(AppViewStyle().colours.Fg(ColourSlot::LineNumber), 0x00AA00u);
  EXPECT_EQ(ReadColourSlots(), AppViewStyle().colours);
}

// A settings folder that cannot be written: 23547 with the path, and the
// dialog stays open with the edit.
TEST_P(PreferencesTest, AFailedWriteKeepsTheDialogOpen) {
  OpenDocument();
  const std::string ini = AppDirectories().ini;
  AppDirectories().ini = home / "missing/folder";
  WithDialog(kPreferences, [&](PreferencesDialog& d) {
    d.ShowPage(10);
    d.Current()->findChild<QCheckBox*>(QStringLiteral("blank"))->click();
    d.findChild<QPushButton*>(QStringLiteral("preferencesOk"))->click();
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(d.ApplyButton()->isEnabled());
    EXPECT_TRUE(d.Current()->findChild<QCheckBox*>(QStringLiteral("blank"))->isChecked());
  });
  AppDirectories().ini = ini;
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].startsWith(English() ? QStringLiteral("File operation failed.") : QStringLiteral("文件操作失败。")));
  EXPECT_TRUE(messages[0].contains(QString::fromStdString(home / "missing/folder"))) << messages[0].toStdString();
  EXPECT_FALSE(AppOptions().blank);
}

// 33044 opens the fonts page at the editor's slot and 33230 at the printer's;
// a new size replaces the editor's font at once.
TEST_P(PreferencesTest, FontCommandsOpenTheirSlotAndTheEditorFontChanges) {
  OpenDocument();
  WithDialog(kSetPrinterFont, [&](PreferencesDialog& d) {
    auto* page = dynamic_cast<FontsPage*>(d.Current());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Slot(), std::uint32_t(kPrinterSlot));
  });
  const std::int32_t before = AppEditorFont().Metrics().lineHeight;
  WithDialog(kSetFont, [&](PreferencesDialog& d) {
    auto* page = dynamic_cast<FontsPage*>(d.Current());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Slot(), std::uint32_t(kEditorSlot));
    page->Size()->setValue(page->Size()->value() * 2);
    d.findChild<QPushButton*>(QStringLiteral("preferencesOk"))->click();
  });
  EXPECT_GT(AppEditorFont().Metrics().lineHeight, before);
  std::uint8_t bytes[kLogFontSize];
  ASSERT_TRUE(IniStore::ReadBinary(IniPath(kMainIni), u"Fonts", FontSlotTable()[0].key, bytes, sizeof bytes));
  EXPECT_EQ(DecodeLogFont(bytes), *AppFontSlots().Slot(kEditorSlot));
}

// 33249 opens the windows page; its values go to "Tool Option" clamped.
TEST_P(PreferencesTest, WindowsPageWritesToolOption) {
  OpenDocument();
  WithDialog(kSelectorOptions, [&](PreferencesDialog& d) {
    EXPECT_EQ(d.CurrentOrder(), 80);
    d.Current()->findChild<QSpinBox*>(QStringLiteral("selectorRows"))->setValue(3);
    d.Current()->findChild<QComboBox*>(QStringLiteral("sidePosition"))->setCurrentIndex(1);
    d.findChild<QPushButton*>(QStringLiteral("preferencesOk"))->click();
  });
  EXPECT_EQ(Stored(u"Tool Option", u"Rows"), u"3");
  EXPECT_EQ(Stored(u"Tool Option", u"Right Cliptext"), u"1");
  EXPECT_TRUE(AppOptions().rightCliptext);
  EXPECT_EQ(window->dockWidgetArea(window->Side().Dock()), Qt::RightDockWidgetArea);
}

// The keyboard page sits inside: Escape there closes the whole dialog, not
// only the page.
TEST_P(PreferencesTest, EscapeOnAnEmbeddedPageClosesTheDialog) {
  WithDialog(kPreferences, [&](PreferencesDialog& d) {
    d.ShowPage(120);
    QWidget* inner = d.Current()->findChild<QListWidget*>();
    ASSERT_NE(inner, nullptr);
    inner->setFocus();
    QTest::keyClick(inner, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
  });
}

// Margins are shown in inches and a bad one is refused in its field.
TEST_P(PreferencesTest, PrintingMarginsInInches) {
  WithDialog(kPreferences, [&](PreferencesDialog& d) {
    d.ShowPage(90);
    auto* left = d.Current()->findChild<QLineEdit*>(QStringLiteral("leftMargin"));
    EXPECT_EQ(left->text(), QStringLiteral("0.50"));
    left->setText(QStringLiteral("abc"));
    d.findChild<QPushButton*>(QStringLiteral("preferencesOk"))->click();
    EXPECT_TRUE(d.isVisible());
    left->setText(QStringLiteral("1.25"));
    d.findChild<QPushButton*>(QStringLiteral("preferencesOk"))->click();
    EXPECT_FALSE(d.isVisible());
  });
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_EQ(Stored(u"Printing", u"Left Margin"), u"1800");
  EXPECT_EQ(Stored(u"Printing", u"Right Margin"), u"<none>");
}

// The language is kept for the next start whatever the code page, with
// 21462; highlighting goes to setting_u.ini and the open documents.
TEST_P(PreferencesTest, LanguageForTheNextStartAndHighlighting) {
  OpenDocument();
  WithDialog(kPreferences, [&](PreferencesDialog& d) {
    d.ShowPage(10);
    auto* language = d.Current()->findChild<QComboBox*>(QStringLiteral("language"));
    language->setCurrentIndex(English() ? 0 : 1);
    d.ShowPage(20);
    d.Current()->findChild<QCheckBox*>(QStringLiteral("highlighting"))->click();
    d.findChild<QPushButton*>(QStringLiteral("preferencesOk"))->click();
    EXPECT_FALSE(d.isVisible());
  });
  EXPECT_EQ(AppUserValues().GetInt(user_values::kInstall, user_values::kLanguage, -1), English() ? 0 : 1252);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], English() ? QStringLiteral("You must restart Kastrell for your changes to take effect.")
                                   : QStringLiteral("你必须重新启动 Kastrell 以激活你的输入。"));
  EXPECT_TRUE(AppFileTypes().disableSyntax);
  EXPECT_FALSE(window->ActiveFrame()->Session().Highlight().Scanning());
  EXPECT_EQ(IniStore::ReadInt(IniPath(kSettingIni), u"Settings", u"Disable Syntax", -1), 1);
  // The interface keeps its language until then.
  EXPECT_EQ(ActiveLanguage(), GetParam());
}

// Within a page and with the dialog's Apply, no access key is given twice.
TEST_P(PreferencesTest, AccessKeysAreUniquePerPage) {
  WithDialog(kPreferences, [&](PreferencesDialog& d) {
    for (int order = 10; order <= 110; order += 10) {
      PreferencesPage* page = d.PageAt(order);
      if (!page) continue;
      std::map<QChar, QString> seen;
      auto take = [&](const QString& text) {
        for (qsizetype i = text.indexOf(QLatin1Char('&')); i >= 0 && i + 1 < text.size();
             i = text.indexOf(QLatin1Char('&'), i + 2)) {
          if (text[i + 1] == QLatin1Char('&')) continue;
          const QChar key = text[i + 1].toLower();
          EXPECT_FALSE(seen.count(key)) << page->Title().toStdString() << ": '" << text.toStdString() << "' and '"
                                        << seen[key].toStdString() << "'";
          seen[key] = text;
        }
      };
      take(d.ApplyButton()->text());
      for (QAbstractButton* b : page->findChildren<QAbstractButton*>()) take(b->text());
      for (QLabel* l : page->findChildren<QLabel*>()) take(l->text());
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Languages, PreferencesTest, ::testing::Values(0, 1252),
                         [](const ::testing::TestParamInfo<int>& p) { return p.param ? "English" : "Chinese"; });

}  // namespace
}  // namespace kastrell
