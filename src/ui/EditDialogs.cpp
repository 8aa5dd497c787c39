/*
 * Each QtEditDialogs method builds a modal QDialog under parent_, fills it from its input, runs it
 * with exec() and reads the widgets back only when the dialog is accepted. A rejected dialog
 * returns nullopt or false and leaves the caller's structure untouched. The helpers in the
 * anonymous namespace do the shared work: they move text between UTF-16 strings and QString, make
 * one-character fields and give a dialog its object name, title and vertical layout.
 */
#include "ui/EditDialogs.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/Directories.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "ui/FileDialogs.h"
#include "ui/UiText.h"

namespace kastrell {

namespace {

// Copies UTF-16 code units as they are, with no re-encoding, so surrogate pairs and unpaired units
// come through unchanged.
QString ToQ(std::u16string_view s) { return QString::fromUtf16(s.data(), qsizetype(s.size())); }
// Reinterprets QString's own UTF-16 buffer as char16_t; the length is in code units, so a
// character beyond the basic plane counts as two.
std::u16string FromQ(const QString& s) { return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), std::size_t(s.size())); }

// A one-character field for the indent characters (empty: none).
QLineEdit* CharField(char16_t value, QWidget* parent) {
  // The field is parented to the dialog, which owns and deletes it when exec() returns and the
  // dialog goes out of scope.
  auto* edit = new QLineEdit(parent);
  // The limit is one UTF-16 unit, so a character beyond the basic plane cannot be entered here.
  edit->setMaxLength(1);
  // A zero value leaves the field empty; CharOf turns an empty field back into 0, so 0 survives a
  // round trip unchanged.
  if (value) edit->setText(QString(QChar(value)));
  return edit;
}
char16_t CharOf(const QLineEdit* edit) { return edit->text().isEmpty() ? 0 : char16_t(edit->text().at(0).unicode()); }

// Names and titles a dialog; its layout.
QVBoxLayout* Titled(QDialog& dialog, const char* name, unsigned title) {
  dialog.setObjectName(QString::fromLatin1(name));
  dialog.setWindowTitle(UiText(title));
  // The layout is constructed with the dialog as its parent, so it becomes the dialog's layout and
  // is owned by it.
  return new QVBoxLayout(&dialog);
}

// A dialog with its title and a prompt over a text field (the prompt's
// mnemonic focuses the field).
QLineEdit* PromptDialog(QDialog& dialog, const char* name, unsigned title, unsigned prompt, QVBoxLayout*& layout) {
  // The layout is handed back through the reference so that the caller can add its own widgets
  // below the field.
  layout = Titled(dialog, name, title);
  auto* label = new QLabel(UiText(prompt), &dialog);
  auto* edit = new QLineEdit(&dialog);
  label->setBuddy(edit);
  layout->addWidget(label);
  layout->addWidget(edit);
  return edit;
}

}  // namespace

std::optional<std::u16string> QtEditDialogs::AskLineComment() {
  QDialog dialog(parent_);
  QVBoxLayout* layout = nullptr;
  QLineEdit* edit = PromptDialog(dialog, "lineCommentDialog", ids::kLineCommentTitle, ids::kLineCommentPrompt, layout);
  layout->addWidget(OkCancelButtons(dialog));
  // An empty entry is treated like Cancel: both return nullopt, so the caller cannot tell them
  // apart.
  if (dialog.exec() != QDialog::Accepted || edit->text().isEmpty()) return std::nullopt;
  return FromQ(edit->text());
}

std::optional<FillRequest> QtEditDialogs::AskFill() {
  QDialog dialog(parent_);
  QVBoxLayout* layout = nullptr;
  QLineEdit* edit = PromptDialog(dialog, "fillDialog", ids::kFillTitle, ids::kFillTextLabel, layout);
  // The order of this table is the order of the radio buttons; the first entry, Insert, is the one
  // checked by default.
  const std::pair<unsigned, FillRequest::Mode> modes[] = {{ids::kFillInsert, FillRequest::Mode::Insert},
                                                          {ids::kFillReplace, FillRequest::Mode::Replace},
                                                          {ids::kFillRepeat, FillRequest::Mode::Repeat},
                                                          {ids::kFillRemove, FillRequest::Mode::Remove}};
  std::vector<std::pair<QRadioButton*, FillRequest::Mode>> buttons;
  for (const auto& [text, mode] : modes) {
    auto* b = new QRadioButton(UiText(text), &dialog);
    layout->addWidget(b);
    buttons.emplace_back(b, mode);
  }
  // This is never empty, because the loop above adds one button for each of the four table
  // entries.
  buttons.front().first->setChecked(true);
  layout->addWidget(OkCancelButtons(dialog));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // Unlike the line comment, the fill text may be empty and is still returned.
  FillRequest r;
  r.text = FromQ(edit->text());
  // Radio buttons that share a parent are auto-exclusive, so exactly one is checked and r.mode
  // takes its mode.
  for (const auto& [b, mode] : buttons)
    if (b->isChecked()) r.mode = mode;
  return r;
}

std::optional<std::size_t> QtEditDialogs::ChooseWord(const std::vector<std::u16string>& words) {
  QDialog dialog(parent_);
  QVBoxLayout* layout = Titled(dialog, "searchResultsDialog", ids::kSearchResultsTitle);
  auto* list = new QListWidget(&dialog);
  for (const std::u16string& w : words) list->addItem(ToQ(w));
  list->setCurrentRow(0);
  layout->addWidget(list);
  auto* box = new QDialogButtonBox(&dialog);
  QPushButton* insert = box->addButton(UiText(ids::kSearchResultsInsert), QDialogButtonBox::AcceptRole);
  insert->setDefault(true);
  box->addButton(UiText(ids::kCancelButton), QDialogButtonBox::RejectRole);
  QObject::connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // A double-click accepts the dialog just as Insert does, and the current row becomes the result.
  QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
  layout->addWidget(box);
  if (dialog.exec() != QDialog::Accepted || list->currentRow() < 0) return std::nullopt;
  // The result is an index into words, in the order the words were listed.
  return std::size_t(list->currentRow());
}

std::optional<std::string> QtEditDialogs::AskInsertFile() {
  return ChooseFile(parent_, UiText(ids::kInsertFileTitle), QString(), AppDirectories().current, true);
}

bool QtEditDialogs::EditDateFormats(DateFormats& f) {
  QDialog dialog(parent_);
  QVBoxLayout* layout = Titled(dialog, "dateFormatsDialog", ids::kDateFormatsTitle);
  auto* form = new QFormLayout;
  // values and labels are parallel arrays of four; both loops below depend on that count and on
  // the two orders matching.
  std::u16string* values[] = {&f.date, &f.dateLong, &f.time, &f.timeLong};
  const unsigned labels[] = {ids::kDateFormatLabel, ids::kDateLongFormatLabel, ids::kTimeFormatLabel,
                             ids::kTimeLongFormatLabel};
  std::vector<QLineEdit*> edits;
  for (std::size_t i = 0; i < 4; ++i) {
    auto* edit = new QLineEdit(ToQ(*values[i]), &dialog);
    form->addRow(UiText(labels[i]), edit);
    edits.push_back(edit);
  }
  layout->addLayout(form);
  auto* hint = new QLabel(UiText(ids::kDateFormatsHint), &dialog);
  hint->setWordWrap(true);
  layout->addWidget(hint);
  layout->addWidget(OkCancelButtons(dialog));
  if (dialog.exec() != QDialog::Accepted) return false;
  // The formats are written only after acceptance, so a cancelled dialog leaves f exactly as it
  // was.
  for (std::size_t i = 0; i < 4; ++i) *values[i] = FromQ(edits[i]->text());
  return true;
}

bool QtEditDialogs::EditTabSettings(TabSettings& s) {
  QDialog dialog(parent_);
  QVBoxLayout* layout = Titled(dialog, "tabDialog", ids::kTabDialogTitle);
  auto* form = new QFormLayout;
  // Both spin boxes share the range kMinTabSize..kMaxTabSize, and QSpinBox clamps a stored value
  // outside it, so such a value is saved back clamped.
  auto spin = [&](std::int32_t value) {
    auto* box = new QSpinBox(&dialog);
    box->setRange(kMinTabSize, kMaxTabSize);
    box->setValue(value);
    return box;
  };
  QSpinBox* tab = spin(s.tabSize);
  QSpinBox* indent = spin(s.indentSize);
  form->addRow(UiText(ids::kTabSizeLabel), tab);
  form->addRow(UiText(ids::kIndentSizeLabel), indent);
  layout->addLayout(form);
  auto* spaces = new QCheckBox(UiText(ids::kUseSpacesLabel), &dialog);
  auto* tabIndent = new QCheckBox(UiText(ids::kTabIndentLabel), &dialog);
  auto* autoIndent = new QCheckBox(UiText(ids::kAutoIndentLabel), &dialog);
  spaces->setChecked(s.useSpaces);
  tabIndent->setChecked(s.tabIndent);
  autoIndent->setChecked(s.autoIndent);
  layout->addWidget(spaces);
  layout->addWidget(tabIndent);
  layout->addWidget(autoIndent);
  auto* chars = new QFormLayout;
  QLineEdit* open = CharField(s.indentOpen, &dialog);
  QLineEdit* close = CharField(s.indentClose, &dialog);
  QLineEdit* end = CharField(s.endOfStatement, &dialog);
  chars->addRow(UiText(ids::kIndentOpenLabel), open);
  chars->addRow(UiText(ids::kIndentCloseLabel), close);
  chars->addRow(UiText(ids::kEndOfStatementLabel), end);
  layout->addLayout(chars);
  layout->addWidget(OkCancelButtons(dialog));
  // Every field of s is assigned only past this point, so a cancelled dialog writes nothing.
  if (dialog.exec() != QDialog::Accepted) return false;
  s.tabSize = tab->value();
  s.indentSize = indent->value();
  s.useSpaces = spaces->isChecked();
  s.tabIndent = tabIndent->isChecked();
  s.autoIndent = autoIndent->isChecked();
  // An empty character field stores 0, which CharField later shows as empty again.
  s.indentOpen = CharOf(open);
  s.indentClose = CharOf(close);
  s.endOfStatement = CharOf(end);
  return true;
}

}  // namespace kastrell
