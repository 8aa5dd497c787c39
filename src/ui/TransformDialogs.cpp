/*
 * Builds the Qt dialogs for text transforms: the sort options dialog, the function list of a view,
 * and the editor for a document's function patterns. QtTransformDialogs registers itself as the
 * application's transform-dialog provider when constructed, and each of its methods runs one
 * dialog modally on the parent widget. The sort dialog hands back edited options. The function
 * list is rebuilt from the document's patterns and moves the caret on OK or Go To. The pattern
 * dialog compiles each pattern before writing it back. Two function-list checkboxes are written
 * straight to the main ini file, and the list's geometry is kept in a process-wide static.
 */
#include "ui/TransformDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <optional>

#include "app/IniFiles.h"
#include "lang/FileTypes.h"
#include "platform/MessageBoxes.h"
#include "platform/Platform.h"
#include "platform/PlatformInteraction.h"
#include "platform/Utf.h"
#include "search/RegexProgram.h"
#include "text/CMyEditDoc.h"
#include "ui/HelpCommands.h"
#include "ui/UiText.h"
#include "view/CMyEditView.h"
#include "view/DocumentSession.h"

namespace kastrell {

namespace {

// The ini section that holds both function-list checkboxes.
constexpr std::u16string_view kOptions = u"Options";

QString ToQ(std::u16string_view s) { return QString::fromUtf16(s.data(), qsizetype(s.size())); }

template <typename W>
W* Named(W* w, const char* name) {
  // Gives widgets object names so they can be found by name.
  w->setObjectName(QLatin1String(name));
  return w;
}

QPushButton* Button(QWidget* parent, unsigned textId, const char* name) {
  auto* b = Named(new QPushButton(UiText(textId), parent), name);
  // Not auto-default, so Enter triggers the dialog's default button rather than whichever of these
  // has focus.
  b->setAutoDefault(false);
  return b;
}

// The function list's size and place, kept for the session.
std::optional<QRect>& ListGeometry() {
  // Lives for the whole process and starts empty, so only the first list opens at 520 by 360;
  // later ones reopen where the last one closed.
  static std::optional<QRect> geometry;
  return geometry;
}

}  // namespace

// ---------------------------------------------------------------- sort

SortDialog::SortDialog(QWidget* parent, const SortOptions& options, bool columnSelection)
    : QDialog(parent), options_(options) {
  setWindowTitle(UiText(ids::kSortDialogTitle));
  auto* order = Named(new QGroupBox(UiText(ids::kSortOrderGroup), this), "orderGroup");
  ascending_ = Named(new QRadioButton(UiText(ids::kSortAscending), order), "ascending");
  descending_ = Named(new QRadioButton(UiText(ids::kSortDescending), order), "descending");
  auto* orderLayout = new QVBoxLayout(order);
  orderLayout->addWidget(ascending_);
  orderLayout->addWidget(descending_);
  // The order always starts ascending; options.ascending is not read.
  ascending_->setChecked(true);

  auto* columnLabel = new QLabel(UiText(ids::kSortStartColumnLabel), this);
  startColumn_ = Named(new QLineEdit(this), "startColumn");
  columnLabel->setBuddy(startColumn_);
  if (columnSelection) {
    // With a column selection the field is disabled, and Options() then keeps options_.startColumn
    // unchanged.
    startColumn_->setEnabled(false);
  } else {
    // The column is shown 1-based: a stored start column of 0 appears as 1.
    startColumn_->setText(QString::number(qint64(options.startColumn) + 1));
  }
  caseSensitive_ = Named(new QCheckBox(UiText(ids::kSortCaseSensitive), this), "caseSensitive");
  removeDuplicates_ = Named(new QCheckBox(UiText(ids::kSortRemoveDuplicates), this), "removeDuplicates");
  localeOrder_ = Named(new QCheckBox(UiText(ids::kSortLocaleOrder), this), "localeOrder");
  caseSensitive_->setChecked(options.caseSensitive);
  removeDuplicates_->setChecked(options.removeDuplicates);
  localeOrder_->setChecked(options.localeOrder);

  auto* sortButton = Named(new QPushButton(UiText(ids::kSortButton), this), "sortButton");
  auto* cancel = Button(this, ids::kCancelButton, "cancelButton");
  sortButton->setDefault(true);
  connect(sortButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* fields = new QVBoxLayout;
  fields->addWidget(order);
  auto* column = new QHBoxLayout;
  column->addWidget(columnLabel);
  column->addWidget(startColumn_);
  fields->addLayout(column);
  fields->addWidget(caseSensitive_);
  fields->addWidget(removeDuplicates_);
  fields->addWidget(localeOrder_);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(sortButton);
  buttons->addWidget(cancel);
  buttons->addStretch();
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(fields);
  layout->addLayout(buttons);
  ascending_->setFocus();
}

SortOptions SortDialog::Options() const {
  SortOptions o = options_;
  o.ascending = ascending_->isChecked();
  if (startColumn_->isEnabled()) o.startColumn = SortStartColumnFromText(startColumn_->text().toStdU16String());
  o.caseSensitive = caseSensitive_->isChecked();
  o.removeDuplicates = removeDuplicates_->isChecked();
  o.localeOrder = localeOrder_->isChecked();
  return o;
}

// ---------------------------------------------------------------- function list

FunctionListDialog::FunctionListDialog(QWidget* parent, CMyEditView& view)
    : QDialog(parent), view_(view), editorFont_(QFontDatabase::systemFont(QFontDatabase::FixedFont)) {
  // The list uses the font of whichever widget had focus when the dialog was made, or else the
  // system fixed font.
  if (QWidget* editor = QApplication::focusWidget()) editorFont_ = editor->font();
  setWindowTitle(UiText(ids::kFunctionListTitle));
  setSizeGripEnabled(true);
  entries_ = Named(new QListWidget(this), "entries");
  auto* goTo = Button(this, ids::kFunctionGoTo, "goToButton");
  auto* ok = Named(new QPushButton(UiText(ids::kOkButton), this), "okButton");
  auto* copy = Button(this, ids::kFunctionCopyList, "copyButton");
  auto* cancel = Button(this, ids::kCancelButton, "cancelButton");
  auto* help = Button(this, ids::kHelpButton, "helpButton");
  sorted_ = Named(new QCheckBox(UiText(ids::kFunctionSortBox), this), "sortBox");
  dialogFont_ = Named(new QCheckBox(UiText(ids::kFunctionDialogFont), this), "dialogFontBox");
  // Both checkboxes start from the ini and default to off when the key is absent.
  sorted_->setChecked(GetIniInt(kMainIni, kOptions, u"Sort Function", 0) != 0);
  dialogFont_->setChecked(GetIniInt(kMainIni, kOptions, u"Font Function", 0) != 0);
  ok->setDefault(true);

  connect(goTo, &QPushButton::clicked, this, [this] { GoToSelected(); });
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(copy, &QPushButton::clicked, this, [this] { CopyList(); });
  connect(help, &QPushButton::clicked, this, [] { OpenManualPage("editing.html"); });
  // A double-click accepts, and done() then jumps to the row.
  connect(entries_, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
  connect(sorted_, &QCheckBox::toggled, this, [this](bool on) {
    // Written to the ini at once rather than on OK, so Cancel keeps the change.
    SetIniInt(kMainIni, kOptions, u"Sort Function", on ? 1 : 0);
    Rebuild();
  });
  connect(dialogFont_, &QCheckBox::toggled, this, [this](bool on) {
    SetIniInt(kMainIni, kOptions, u"Font Function", on ? 1 : 0);
    Rebuild();
  });

  auto* buttons = new QVBoxLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{goTo, ok, copy, cancel, help, sorted_, dialogFont_})
    buttons->addWidget(w);
  buttons->addStretch();
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(entries_, 1);
  layout->addLayout(buttons);
  resize(520, 360);
  // A geometry saved by an earlier list overrides the default size.
  if (ListGeometry()) setGeometry(*ListGeometry());
  Rebuild();
  entries_->setFocus();
}

void FunctionListDialog::Rebuild() {
  const CMyEditDoc& doc = view_.Session().Doc();
  // The caret line is passed in so that the builder can set list_.selected, which is selected and
  // centred below.
  list_ = BuildFunctionList(doc.Buffer(), DocumentFunctionPatterns(doc.typeValues), sorted_->isChecked(),
                            view_.CaretPos().line);
  entries_->clear();
  entries_->setFont(dialogFont_->isChecked() ? font() : editorFont_);
  for (const FunctionEntry& e : list_.entries)
    entries_->addItem(ToQ(std::u16string_view(e.text).substr(0, kFunctionEntryShown)));
  if (list_.selected >= 0) {
    entries_->setCurrentRow(list_.selected);
    entries_->scrollToItem(entries_->currentItem(), QAbstractItemView::PositionAtCenter);
  }
  // A pattern too complex to run is reported in a message after the rows are filled.
  if (list_.tooComplex) UserInteraction().Message(ids::kRegexTooComplex, Buttons::Ok, Icon::Information);
}

void FunctionListDialog::GoToSelected() {
  const int row = entries_->currentRow();
  // A current row that is not also selected does nothing, so a list with nothing selected never
  // jumps.
  if (row < 0 || row >= int(list_.entries.size()) || !entries_->currentItem()->isSelected()) return;
  view_.GoToLineStart(list_.entries[std::size_t(row)].line);
}

void FunctionListDialog::CopyList() {
  std::u16string text;
  for (const FunctionEntry& e : list_.entries) {
    text += e.text;
    // Each entry ends with CR LF, the last one included.
    text += u"\r\n";
  }
  if (CurrentPlatform().clipboard) CurrentPlatform().clipboard->SetText(text, false, nullptr);
}

void FunctionListDialog::done(int result) {
  // OK jumps to the selected row; Cancel, Escape and closing the window do not.
  if (result == QDialog::Accepted) GoToSelected();
  // Saved whatever the result, so the next list opens where this one was.
  ListGeometry() = geometry();
  QDialog::done(result);
}

// ---------------------------------------------------------------- function pattern

FunctionPatternDialog::FunctionPatternDialog(QWidget* parent, CMyEditDoc& doc) : QDialog(parent), doc_(doc) {
  setWindowTitle(UiText(ids::kFunctionPatternTitle));
  const DocumentTypeValues& v = doc.typeValues;
  pattern1_ = Named(new QLineEdit(ToQ(v.function), this), "pattern1");
  pattern2_ = Named(new QLineEdit(ToQ(v.function2), this), "pattern2");
  group1_ = Named(new QLineEdit(QString::number(v.pattern), this), "group1");
  group2_ = Named(new QLineEdit(QString::number(v.pattern2), this), "group2");
  auto* label1 = Named(new QLabel(UiText(ids::kFunctionPatternLabel), this), "pattern1Label");
  auto* label2 = Named(new QLabel(UiText(ids::kFunctionPattern2Label), this), "pattern2Label");
  auto* groupLabel1 = new QLabel(UiText(ids::kFunctionGroupLabel), this);
  auto* groupLabel2 = new QLabel(UiText(ids::kFunctionGroupLabel), this);
  label1->setBuddy(pattern1_);
  label2->setBuddy(pattern2_);
  groupLabel1->setBuddy(group1_);
  groupLabel2->setBuddy(group2_);
  auto* defaults = Button(this, ids::kFunctionPatternDefault, "defaultButton");
  connect(defaults, &QPushButton::clicked, this, [this] {
    const auto [first, second] = DefaultFunctionPatterns(AppFileTypes(), doc_.FileType());
    pattern1_->setText(ToQ(first));
    pattern2_->setText(ToQ(second));
  });
  auto* grid = new QGridLayout;
  grid->addWidget(label1, 0, 0, 1, 2);
  grid->addWidget(pattern1_, 1, 0);
  grid->addWidget(defaults, 1, 1);
  grid->addWidget(groupLabel1, 2, 0);
  grid->addWidget(group1_, 2, 1);
  grid->addWidget(label2, 3, 0, 1, 2);
  grid->addWidget(pattern2_, 4, 0, 1, 2);
  grid->addWidget(groupLabel2, 5, 0);
  grid->addWidget(group2_, 5, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(OkCancelButtons(*this));
  resize(480, sizeHint().height());
  pattern1_->setFocus();
}

void FunctionPatternDialog::accept() {
  // A pattern that does not compile would leave the list silently empty.
  const std::pair<QLineEdit*, unsigned> fields[] = {{pattern1_, ids::kFunctionPatternLabel},
                                                    {pattern2_, ids::kFunctionPattern2Label}};
  for (const auto& [field, label] : fields) {
    const std::u16string pattern = field->text().toStdU16String();
    RegexProgram check;
    // An empty pattern is allowed and not compiled.
    if (pattern.empty() || RegexCompile(check, pattern, true)) continue;
    std::string name(LoadString(label));
    // Mnemonic ampersands are removed from the label before it goes into the message.
    std::erase(name, '&');
    UserInteraction().Message(
        ids::kFunctionPatternInvalid,
        FormatString(LoadString(ids::kFunctionPatternInvalid), {name, RegexErrorText(check.error())}), Buttons::Ok,
        Icon::Warning);
    field->setFocus();
    field->selectAll();
    // Nothing is written until both patterns compile, and the dialog stays open.
    return;
  }
  DocumentTypeValues& v = doc_.typeValues;
  v.function = pattern1_->text().toStdU16String();
  v.function2 = pattern2_->text().toStdU16String();
  // toInt gives 0 for text that is not a number.
  v.pattern = group1_->text().toInt();
  v.pattern2 = group2_->text().toInt();
  QDialog::accept();
}

// ---------------------------------------------------------------- the installed dialogs

QtTransformDialogs::QtTransformDialogs(QWidget* parent) : QObject(parent), parent_(parent) {
  // The most recently constructed instance becomes the application's provider.
  SetAppTransformDialogs(this);
}

QtTransformDialogs::~QtTransformDialogs() {
  // Unregisters only while still the registered provider, so destroying an older instance does not
  // clear a newer one.
  if (AppTransformDialogs() == this) SetAppTransformDialogs(nullptr);
}

bool QtTransformDialogs::AskSortOptions(SortOptions& options, bool columnSelection) {
  SortDialog dialog(parent_, options, columnSelection);
  if (dialog.exec() != QDialog::Accepted) return false;
  // options is written only when the dialog is accepted.
  options = dialog.Options();
  return true;
}

void QtTransformDialogs::ShowFunctionList(CMyEditView& view) {
  FunctionListDialog dialog(parent_, view);
  dialog.exec();
}

void QtTransformDialogs::EditFunctionPatterns(CMyEditDoc& doc) {
  FunctionPatternDialog dialog(parent_, doc);
  dialog.exec();
}

}  // namespace kastrell
