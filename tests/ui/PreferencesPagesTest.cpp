// The preferences pages of file types, files, directories and the view
// toggles on the real widgets (offscreen), in Chinese and in English.
#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <set>

#include "app/Directories.h"
#include "app/IniFiles.h"
#include "app/IniStore.h"
#include "platform/StringIds.h"
#include <QComboBox>
#include "app/Language.h"
#include "lang/FileTypes.h"
#include "platform/Strings.h"
#include "ui/FileTypesPage.h"
#include "ui/WindowTestSupport.h"
#include "view/DocumentSession.h"

namespace kastrell {
namespace {

// Answers every message box that opens with the given button and keeps its text.
class BoxAnswerer {
 public:
  explicit BoxAnswerer(QMessageBox::StandardButton button) {
    QObject::connect(&timer_, &QTimer::timeout, [this, button] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        texts.push_back(box->text());
        if (QAbstractButton* b = box->button(button)) b->click();
        else box->accept();
      }
    });
    timer_.start(10);
  }
  std::vector<QString> texts;

 private:
  QTimer timer_;
};

// The access keys of a page's labels and buttons, each once.
void ExpectUniqueAccessKeys(QWidget& page) {
  std::set<QChar> seen;
  auto take = [&](const QString& text) {
    const qsizetype amp = text.indexOf(u'&');
    if (amp < 0 || amp + 1 >= text.size()) return;
    const QChar key = text.at(amp + 1).toLower();
    EXPECT_TRUE(seen.insert(key).second) << "access key " << QString(key).toStdString() << " twice: "
                                         << text.toStdString();
  };
  for (QLabel* l : page.findChildren<QLabel*>()) take(l->text());
  for (QAbstractButton* b : page.findChildren<QAbstractButton*>()) take(b->text());
}

class PreferencesPagesTest : public test::WindowTest {
 protected:
  void UseEnglish() {
    auto strings = std::make_unique<LanguageStrings>();
    std::string error;
    ASSERT_EQ(LoadLanguageTable(std::string(KASTRELL_TEST_SOURCE_DIR) + "/../data/lang/1252/strings.txt",
                                ProgramVersion(), *strings, error),
              LanguageLoad::Loaded)
        << error;
    SetLanguageStrings(std::move(strings));
  }
  ~PreferencesPagesTest() override { SetLanguageStrings(nullptr); }
  std::string SettingIni() const { return IniPath(kSettingIni); }
};

TEST_F(PreferencesPagesTest, FileTypesPageChangesTheOpenDocumentsTabWidthByKeyboard) {
  EditorWidget& pane = Open("int main()\n{\n\treturn 0;\n}\n", "tabs.c");
  DocumentSession& session = window.ActiveFrame()->Session();
  ASSERT_EQ(session.Doc().FileType(), kTypeCpp);
  ASSERT_EQ(session.Layout().TabSize(), 4);
  FileTypesPage page(session.Doc().FileType());
  int edits = 0;
  page.edited = [&] { ++edits; };
  page.show();
  // Opens at the document's type.
  auto* list = page.findChild<QListWidget*>("typeList");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->currentItem()->text(), QStringLiteral("C/C++"));
  EXPECT_EQ(page.CurrentType(), kTypeCpp);
  EXPECT_FALSE(page.findChild<QAbstractButton*>("removeType")->isEnabled());  // built in
  auto* tab = page.findChild<QSpinBox*>("tabWidth");
  tab->setFocus();
  QTest::keyClick(tab, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(tab, "2");
  EXPECT_TRUE(page.Changed());
  EXPECT_GT(edits, 0);
  ASSERT_TRUE(page.Validate());
  ASSERT_TRUE(page.Apply(window));
  EXPECT_FALSE(page.Changed());
  EXPECT_EQ(session.Doc().typeValues.tabWidth, 2);
  EXPECT_EQ(session.Layout().TabSize(), 2);
  EXPECT_EQ(IniStore::ReadInt(SettingIni(), u"Settings\\1", u"Tab", 0), 2);
  (void)pane;
}

TEST_F(PreferencesPagesTest, FileTypesPageAddsChecksAndRemovesACustomType) {
  Open("x\n", "a.nim");
  ASSERT_EQ(window.Active()->FileType(), 0);
  const int before = AppFileTypes().Count();
  FileTypesPage page(0);
  page.show();
  QTest::mouseClick(page.findChild<QAbstractButton*>("addType"), Qt::LeftButton);
  ASSERT_EQ(page.Edit().Count(), before + 1);
  EXPECT_EQ(page.CurrentType(), before);
  auto* description = page.findChild<QLineEdit*>("description");
  EXPECT_EQ(page.focusWidget(), description);
  description->selectAll();
  QTest::keyClick(description, Qt::Key_Delete);
  {
    BoxAnswerer ok(QMessageBox::Ok);
    EXPECT_FALSE(page.Validate());  // an empty description is refused
    ASSERT_EQ(ok.texts.size(), 1u);
    EXPECT_EQ(ok.texts[0].toStdString(), LoadString(ids::kTypeDescriptionEmpty));
  }
  EXPECT_EQ(page.focusWidget(), description);
  QTest::keyClicks(description, "Nim");
  QTest::keyClicks(page.findChild<QLineEdit*>("extensions"), "*.nim");
  // An indent character takes one unit only.
  auto* open = page.findChild<QLineEdit*>("indentOpen");
  QTest::keyClicks(open, "({");
  EXPECT_EQ(open->text(), QStringLiteral("("));
  ASSERT_TRUE(page.Apply(window));
  EXPECT_EQ(window.Active()->FileType(), before);
  EXPECT_EQ(AppFileTypes().types[std::size_t(before)].extensions, std::vector<std::u16string>{u"nim"});
  EXPECT_EQ(AppFileTypes().types[std::size_t(before)].indentOpen, u'(');

  // Removal asks; No keeps the type, Yes removes it and the document is matched again.
  auto* remove = page.findChild<QAbstractButton*>("removeType");
  ASSERT_TRUE(remove->isEnabled());
  {
    BoxAnswerer no(QMessageBox::No);
    remove->click();
    ASSERT_EQ(no.texts.size(), 1u);
    EXPECT_TRUE(no.texts[0].contains(QStringLiteral("Nim")));
  }
  EXPECT_EQ(page.Edit().Count(), before + 1);
  {
    BoxAnswerer yes(QMessageBox::Yes);
    remove->click();
  }
  EXPECT_EQ(page.Edit().Count(), before);
  ASSERT_TRUE(page.Apply(window));
  EXPECT_EQ(window.Active()->FileType(), 0);
  EXPECT_EQ(AppFileTypes().Count(), before);
}

TEST_F(PreferencesPagesTest, FileTypesPageInBothLanguages) {
  for (bool english : {false, true}) {
    if (english) UseEnglish();
    FileTypesPage page(kTypeHtml);
    EXPECT_EQ(page.Title(), english ? QStringLiteral("File Types") : QStringLiteral("文件类型"));
    bool found = false;
    for (QLabel* l : page.findChildren<QLabel*>())
      found = found || l->text() == (english ? QStringLiteral("&Tab width:") : QStringLiteral("制表符宽度(&T):"));
    EXPECT_TRUE(found);
    ExpectUniqueAccessKeys(page);
    // The HTML type's colour list is the HTML one.
    auto* slots = page.findChild<QComboBox*>("colourSlot");
    ASSERT_NE(slots, nullptr);
    EXPECT_GE(slots->findText(QStringLiteral("Undefined tags")), 0);
  }
}

}  // namespace
}  // namespace kastrell
