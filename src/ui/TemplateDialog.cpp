/*
 * Edits a template list: the configured entries as rows of a two-column table (description, file)
 * and the two HTML template files in line edits. The constructor copies the given list into the
 * widgets; the add, remove, move and browse actions each work on the table's current row; Result
 * reads the widgets back into a new list. ConfigureTemplates runs the dialog on the program's
 * list, replaces that list only on OK and then saves it.
 */
#include "ui/TemplateDialog.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/Directories.h"
#include "app/IniFiles.h"
#include "platform/PlatformInteraction.h"
#include "ui/UiText.h"

namespace kastrell {

namespace {

QString ToQ(std::u16string_view s) { return QString::fromUtf16(s.data(), qsizetype(s.size())); }
std::u16string FromQ(const QString& s) { return s.toStdU16String(); }

QPushButton* Button(QWidget* parent, QBoxLayout* layout, unsigned text, const char* name) {
  auto* b = new QPushButton(UiText(text), parent);
  // The object name lets the button be found by name.
  b->setObjectName(QLatin1String(name));
  layout->addWidget(b);
  return b;
}

}  // namespace

TemplateDialog::TemplateDialog(const TemplateList& list, QWidget* parent)
    : QDialog(parent), table_(new QTableWidget(0, 2, this)), html_(new QLineEdit(this)), xhtml_(new QLineEdit(this)) {
  setObjectName(QStringLiteral("templateDialog"));
  setWindowTitle(UiText(ids::kTemplateDialogTitle));
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(UiText(ids::kTemplateListLabel), this);
  label->setBuddy(table_);
  layout->addWidget(label);
  table_->setObjectName(QStringLiteral("templateTable"));
  table_->setHorizontalHeaderLabels({UiText(ids::kTemplateDescriptionColumn), UiText(ids::kTemplateFileColumn)});
  table_->horizontalHeader()->setStretchLastSection(true);
  // One whole row is selected at a time, the row the buttons act on.
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->verticalHeader()->hide();
  for (const TemplateEntry& e : list.entries) AddRow(e);
  auto* middle = new QHBoxLayout;
  middle->addWidget(table_, 1);
  auto* buttons = new QVBoxLayout;
  connect(Button(this, buttons, ids::kTemplateAddButton, "add"), &QPushButton::clicked, this, [this] { AddEntry(); });
  connect(Button(this, buttons, ids::kTemplateRemoveButton, "remove"), &QPushButton::clicked, this,
          [this] { RemoveEntry(); });
  connect(Button(this, buttons, ids::kTemplateUpButton, "up"), &QPushButton::clicked, this, [this] { MoveEntry(-1); });
  connect(Button(this, buttons, ids::kTemplateDownButton, "down"), &QPushButton::clicked, this,
          [this] { MoveEntry(1); });
  connect(Button(this, buttons, ids::kTemplateBrowseButton, "browse"), &QPushButton::clicked, this,
          [this] { BrowseFile(); });
  buttons->addStretch();
  middle->addLayout(buttons);
  layout->addLayout(middle);
  auto* form = new QFormLayout;
  html_->setObjectName(QStringLiteral("htmlFile"));
  xhtml_->setObjectName(QStringLiteral("xhtmlFile"));
  html_->setText(ToQ(list.html));
  xhtml_->setText(ToQ(list.xhtml));
  form->addRow(UiText(ids::kTemplateHtmlLabel), html_);
  form->addRow(UiText(ids::kTemplateXhtmlLabel), xhtml_);
  layout->addLayout(form);
  layout->addWidget(OkCancelButtons(*this));
  resize(560, 380);
}

void TemplateDialog::AddRow(const TemplateEntry& e) {
  const int row = table_->rowCount();
  table_->insertRow(row);
  table_->setItem(row, 0, new QTableWidgetItem(ToQ(e.description)));
  table_->setItem(row, 1, new QTableWidgetItem(ToQ(e.file)));
}

void TemplateDialog::AddEntry() {
  // The table never grows past kMaxTemplates rows; a further add only beeps.
  if (table_->rowCount() >= kMaxTemplates) {
    UserInteraction().Beep(BeepKind::Information);
    return;
  }
  // The new row starts with the default description and no file, and is made current so that
  // Browse and Remove act on it.
  AddRow(TemplateEntry{LoadStringU16(ids::kTemplateNewDescription), u""});
  table_->setCurrentCell(table_->rowCount() - 1, 0);
}

void TemplateDialog::RemoveEntry() {
  const int row = table_->currentRow();
  if (row < 0) return;
  table_->removeRow(row);
  // The selection stays at the same index or moves to the new last row: removing row 2 of three
  // leaves two rows with row 1 current.
  if (table_->rowCount() > 0) table_->setCurrentCell(std::min(row, table_->rowCount() - 1), 0);
}

void TemplateDialog::MoveEntry(int by) {
  const int row = table_->currentRow(), to = row + by;
  // A move past either end (up from row 0, down from the last row) does nothing.
  if (row < 0 || to < 0 || to >= table_->rowCount()) return;
  for (int c = 0; c < 2; ++c) {
    // Both items are taken out of the table before either is set back, so neither is deleted when
    // the other takes its cell.
    QTableWidgetItem* a = table_->takeItem(row, c);
    QTableWidgetItem* b = table_->takeItem(to, c);
    table_->setItem(row, c, b);
    table_->setItem(to, c, a);
  }
  // The selection follows the moved row, in the same column, or column 0 when none is current.
  table_->setCurrentCell(to, table_->currentColumn() < 0 ? 0 : table_->currentColumn());
}

void TemplateDialog::BrowseFile() {
  const int row = table_->currentRow();
  if (row < 0) return;
  const QString path =
      QFileDialog::getOpenFileName(this, UiText(ids::kTemplateChooseFile), ToQString(AppDirectories().syntax));
  if (path.isEmpty()) return;
  // A file of the syntax folder is kept by its name, so it follows the folder.
  QString name = path;
  const QString folder = ToQString(AppDirectories().syntax) + QLatin1Char('/');
  // With the syntax folder /s, /s/a.htm is kept as a.htm and /t/a.htm stays whole. The empty check
  // matters: an empty folder gives the prefix "/", which would strip every absolute path.
  if (!AppDirectories().syntax.empty() && name.startsWith(folder)) name = name.mid(folder.size());
  table_->item(row, 1)->setText(name);
}

TemplateList TemplateDialog::Result() const {
  TemplateList list;
  list.html = FromQ(html_->text());
  list.xhtml = FromQ(xhtml_->text());
  for (int row = 0; row < table_->rowCount(); ++row) {
    // A cell without an item reads as an empty string.
    auto text = [&](int c) { return table_->item(row, c) ? FromQ(table_->item(row, c)->text()) : std::u16string(); };
    list.entries.push_back(TemplateEntry{text(0), text(1)});
  }
  return list;
}

void ConfigureTemplates(QWidget* parent) {
  TemplateDialog dialog(AppTemplates(), parent);
  if (dialog.exec() != QDialog::Accepted) return;
  // The program's list is replaced before saving, so it holds for this run even when the save
  // fails.
  AppTemplates() = dialog.Result();
  // The list holds for this run either way; the user hears when it could
  // not be kept for the next one.
  if (!SaveTemplates())
    UserInteraction().Message(ids::kFileOperationFailed,
                              std::string(LoadString(ids::kFileOperationFailed)) + "\n\n" + IniPath(kTemplateIni),
                              Buttons::Ok, Icon::Stop);
}

}  // namespace kastrell
