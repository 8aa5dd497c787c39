/*
 * Edits a working copy of the file-type table through a list of the types in display order and a
 * scrolling form for the selected type. The copy is made as a FileTypeEdit when the page is built.
 * Show fills the form from one type with filling_ set, so the signals it fires neither store nor
 * count as edits. Store writes the form back into the current type and runs before each switch,
 * add, remove, move and validate. Apply validates, commits the copy, updates shell integration
 * from the before and after states, and rebuilds the copy from the committed table.
 */
#include "ui/FileTypesPage.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/Directories.h"
#include "app/IniFiles.h"
#include "platform/MessageBoxes.h"
#include "platform/Strings.h"
#include "platform/Utf.h"
#include "platform/qt/QtColour.h"
#include "search/RegexProgram.h"
#include "text/CMyEditDoc.h"
#include "ui/MainWindow.h"
#include "ui/ShellIntegration.h"
#include "ui/UiText.h"

namespace kastrell {

namespace {

// These convert between the UTF-16 strings of the type table and QString.
QString Q(const std::u16string& s) { return QString::fromStdU16String(s); }
std::u16string U(const QString& s) { return s.toStdU16String(); }

// The extensions are shown as one text joined by ';', so {u"c", u"h"} becomes "c;h"; Store reads
// that text back through ParseExtensions.
QString Joined(const std::vector<std::u16string>& list) {
  QStringList parts;
  for (const std::u16string& e : list) parts << Q(e);
  return parts.join(u';');
}

// Only markers above zero are shown, separated by spaces: {8, 0, 72, 0, ...} gives "8 72".
QString MarkersText(const std::array<int, kColumnMarkerCount>& markers) {
  QStringList parts;
  for (int m : markers)
    if (m > 0) parts << QString::number(m);
  return parts.join(u' ');
}

// The column markers typed, or nothing when a number is bad.
std::optional<std::array<int, kColumnMarkerCount>> ParseMarkers(const QString& text) {
  // The array starts all-zero, so a text with fewer numbers than slots leaves the tail at 0: "80
  // 120" gives {80, 120, 0, ...}.
  std::array<int, kColumnMarkerCount> out{};
  const QStringList parts = text.split(u' ', Qt::SkipEmptyParts);
  // A text with more numbers than slots fails as a whole rather than being cut off.
  if (parts.size() > kColumnMarkerCount) return std::nullopt;
  for (int i = 0; i < parts.size(); ++i) {
    bool ok = false;
    const int v = parts[i].toInt(&ok);
    // Each number must be an integer from 0 to 9999. "abc", "-5" or "10000" makes the whole text
    // invalid, and Validate reports it.
    if (!ok || v < 0 || v > 9999) return std::nullopt;
    out[std::size_t(i)] = v;
  }
  return out;
}

// The character 0 shows as an empty field.
QString CharText(char16_t c) { return c ? QString(QChar(c)) : QString(); }

// A single-character field: more than one UTF-16 unit cannot be typed.
QLineEdit* CharField(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QLatin1String(name));
  e->setMaxLength(1);
  e->setMaximumWidth(40);
  return e;
}

// Builds an editable list of the syntax files that have the given extension, led by an empty item.
// NoInsert keeps typed names out of the items, but Store reads currentText, so a typed name that
// is not in the list is still kept.
QComboBox* FileCombo(QWidget* parent, const char* name, std::string_view extension) {
  auto* c = new QComboBox(parent);
  c->setObjectName(QLatin1String(name));
  c->setEditable(true);
  c->setInsertPolicy(QComboBox::NoInsert);
  c->addItem(QString());
  for (const std::string& f : ListSyntaxFiles(extension)) c->addItem(ToQString(f));
  return c;
}

template <typename Widget>
Widget* Labelled(QFormLayout* form, QWidget* parent, unsigned labelId, Widget* field) {
  auto* label = new QLabel(UiText(labelId), parent);
  label->setBuddy(field);
  form->addRow(label, field);
  return field;
}

QSpinBox* Spin(QWidget* parent, const char* name, int low, int high) {
  auto* s = new QSpinBox(parent);
  s->setObjectName(QLatin1String(name));
  s->setRange(low, high);
  return s;
}

}  // namespace

FileTypesPage::FileTypesPage(int initialType, QWidget* parent)
    : PreferencesPage(parent), edit_(std::make_unique<FileTypeEdit>(AppFileTypes())) {
  setObjectName(QStringLiteral("fileTypesPage"));
  Build();
  current_ = initialType >= 0 && initialType < edit_->Count() ? initialType : 0;
  FillList();
  Show(current_);
}

FileTypesPage::~FileTypesPage() = default;

QString FileTypesPage::Title() const { return UiText(ids::kFileTypesPageTitle); }

bool FileTypesPage::Changed() const { return changed_; }

void FileTypesPage::Build() {
  // The left column holds the list and a 2x2 grid of four buttons, with stretch 1. The right
  // column is a scroll area holding the form, with stretch 3, so the fields get three quarters of
  // any extra width.
  auto* top = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("typeList"));
  left->addWidget(list_, 1);
  auto* buttons = new QGridLayout;
  add_ = NamedWidget<QPushButton>(this, ids::kTypeAddButton, "addType");
  remove_ = NamedWidget<QPushButton>(this, ids::kTypeRemoveButton, "removeType");
  up_ = NamedWidget<QPushButton>(this, ids::kTypeMoveUpButton, "moveUp");
  down_ = NamedWidget<QPushButton>(this, ids::kTypeMoveDownButton, "moveDown");
  // With autoDefault off, none of these buttons becomes the default button that Enter would press.
  for (QPushButton* b : {add_, remove_, up_, down_}) b->setAutoDefault(false);
  buttons->addWidget(add_, 0, 0);
  buttons->addWidget(remove_, 0, 1);
  buttons->addWidget(up_, 1, 0);
  buttons->addWidget(down_, 1, 1);
  left->addLayout(buttons);
  top->addLayout(left, 1);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  auto* fields = new QWidget(scroll);
  auto* form = new QFormLayout(fields);
  // Plain line edits get only an object name and are parented to the form's widget inside the
  // scroll area.
  auto line = [&](const char* name) {
    auto* e = new QLineEdit(fields);
    e->setObjectName(QLatin1String(name));
    return e;
  };
  description_ = Labelled(form, fields, ids::kTypeDescriptionLabel, line("description"));
  extensions_ = Labelled(form, fields, ids::kTypeExtensionsLabel, line("extensions"));
  wildcard_ = Labelled(form, fields, ids::kTypeWildcardLabel, line("wildcard"));
  firstLine_ = Labelled(form, fields, ids::kTypeFirstLineLabel, line("firstLine"));
  syntax_ = Labelled(form, fields, ids::kTypeSyntaxLabel, FileCombo(fields, "syntaxFile", "stx"));
  completion_ = Labelled(form, fields, ids::kTypeCompletionLabel, FileCombo(fields, "completionFile", "acp"));
  tab_ = Labelled(form, fields, ids::kTypeTabWidthLabel, Spin(fields, "tabWidth", 1, 64));
  indent_ = Labelled(form, fields, ids::kTypeIndentLabel, Spin(fields, "indentWidth", 1, 64));
  margin_ = Labelled(form, fields, ids::kTypeMarginLabel, Spin(fields, "margin", 10, 9999));
  // Check boxes fill a whole form row, carrying their own text instead of a separate label.
  auto check = [&](unsigned id, const char* name) {
    QCheckBox* c = NamedWidget<QCheckBox>(fields, id, name);
    form->addRow(c);
    return c;
  };
  wordWrap_ = check(ids::kTypeWordWrapCheck, "wordWrap");
  wrapAtColumn_ = check(ids::kTypeWrapAtColumnCheck, "wrapAtColumn");
  hardBreak_ = check(ids::kTypeHardBreakCheck, "hardBreak");
  autoIndent_ = check(ids::kTypeAutoIndentCheck, "autoIndent");
  tabIndent_ = check(ids::kTypeTabIndentCheck, "tabIndent");
  insertSpace_ = check(ids::kTypeInsertSpaceCheck, "insertSpace");
  indentOpen_ = Labelled(form, fields, ids::kTypeIndentOpenLabel, CharField(fields, "indentOpen"));
  indentClose_ = Labelled(form, fields, ids::kTypeIndentCloseLabel, CharField(fields, "indentClose"));
  endOfStatement_ = Labelled(form, fields, ids::kTypeEndOfStatementLabel, CharField(fields, "endOfStatement"));
  showMarker_ = check(ids::kTypeShowMarkerCheck, "showMarker");
  markers_ = Labelled(form, fields, ids::kTypeColumnMarkersLabel, line("columnMarkers"));
  function_ = Labelled(form, fields, ids::kTypeFunctionLabel, line("function"));
  pattern_ = Labelled(form, fields, ids::kTypePatternLabel, Spin(fields, "pattern", 0, 5));
  function2_ = Labelled(form, fields, ids::kTypeFunction2Label, line("function2"));
  pattern2_ = Labelled(form, fields, ids::kTypePattern2Label, Spin(fields, "pattern2", 0, 5));
  disableCompletion_ = check(ids::kTypeDisableCompletionCheck, "disableCompletion");
  trim_ = check(ids::kTypeTrimCheck, "trimTrailingSpaces");
  common_ = check(ids::kTypeCommonCheck, "common");
  htmlToolbar_ = check(ids::kTypeHtmlToolbarCheck, "htmlToolbar");
  explorer_ = check(ids::kTypeExplorerCheck, "explorer");
  // The colour row holds the slot combo, the colour button and the text-colour box. The combo's
  // item data is a slot index into the current type's colors array, filled in by FillColourSlots.
  auto* colourRow = new QHBoxLayout;
  colourSlot_ = new QComboBox(fields);
  colourSlot_->setObjectName(QStringLiteral("colourSlot"));
  textColour_ = NamedWidget<QCheckBox>(fields, ids::kTypeTextColourCheck, "textColour");
  colourButton_ = NamedWidget<QPushButton>(fields, ids::kTypeColourButton, "colourButton");
  colourButton_->setAutoDefault(false);
  colourRow->addWidget(colourSlot_, 1);
  colourRow->addWidget(colourButton_);
  colourRow->addWidget(textColour_);
  auto* colourLabel = new QLabel(UiText(ids::kTypeColourLabel), fields);
  colourLabel->setBuddy(colourSlot_);
  form->addRow(colourLabel, colourRow);
  scroll->setWidget(fields);
  top->addWidget(scroll, 3);

  // Switching rows first stores the form into the type being left, then shows the new one. The
  // handler is skipped while FillList rebuilds the list. A row is mapped to a type through Seq, so
  // row 2 shows type Seq()[2], which need not be type 2.
  connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (filling_ || row < 0 || row >= int(edit_->Seq().size())) return;
    Store();
    Show(edit_->Seq()[std::size_t(row)]);
  });
  connect(add_, &QPushButton::clicked, this, [this] { AddType(); });
  connect(remove_, &QPushButton::clicked, this, [this] { RemoveType(); });
  connect(up_, &QPushButton::clicked, this, [this] { MoveType(-1); });
  connect(down_, &QPushButton::clicked, this, [this] { MoveType(+1); });
  // textEdited fires only on user typing, not on the setText calls in Show, so filling the form
  // never marks the page changed.
  for (QLineEdit* e : {description_, extensions_, wildcard_, firstLine_, markers_, indentOpen_, indentClose_,
                       endOfStatement_, function_, function2_})
    connect(e, &QLineEdit::textEdited, this, [this] { Edited(); });
  // The list entry follows the description as it is typed. For built-in types the field is
  // read-only, so this never fires for them.
  connect(description_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (QListWidgetItem* item = list_->currentItem()) item->setText(text);
  });
  // editTextChanged also fires on setEditText in Show; Edited's filling_ check drops those calls.
  for (QComboBox* c : {syntax_, completion_})
    connect(c, &QComboBox::editTextChanged, this, [this] { Edited(); });
  // A new syntax file name changes which colour slots exist. Store first puts the typed name into
  // row.syntax, which FillColourSlots then parses. The handler is skipped while Show fills the
  // combo, because Show calls FillColourSlots itself.
  connect(syntax_, &QComboBox::editTextChanged, this, [this] {
    if (filling_) return;
    Store();
    FillColourSlots();
  });
  // valueChanged also fires on the setValue calls in Show; Edited ignores those calls while
  // filling_ is set.
  for (QSpinBox* s : {tab_, indent_, margin_, pattern_, pattern2_})
    connect(s, &QSpinBox::valueChanged, this, [this] { Edited(); });
  for (QCheckBox* c : {wordWrap_, autoIndent_, tabIndent_, insertSpace_, hardBreak_, wrapAtColumn_, showMarker_, common_,
                       disableCompletion_, trim_, htmlToolbar_, explorer_})
    connect(c, &QCheckBox::toggled, this, [this] { Edited(); });
  // Changing the slot only redraws the button and the box; it changes no data.
  connect(colourSlot_, &QComboBox::currentIndexChanged, this, [this] { ShowColour(); });
  // The handler uses clicked rather than toggled, so only a user click writes a colour, and the
  // setChecked call in ShowColour cannot loop back here. Ticking stores the default-text marker;
  // unticking restores the slot's default colour.
  connect(textColour_, &QCheckBox::clicked, this, [this](bool on) {
    const int slot = colourSlot_->currentData().toInt();
    if (slot < 0 || slot >= kTypeColorCount) return;
    edit_->Row(current_).colors[std::size_t(slot)] = on ? kDefaultTextColour : DefaultSlotColor(slot);
    ShowColour();
    Edited();
  });
  connect(colourButton_, &QPushButton::clicked, this, [this] {
    const int slot = colourSlot_->currentData().toInt();
    if (slot < 0 || slot >= kTypeColorCount) return;
    std::uint32_t& c = edit_->Row(current_).colors[std::size_t(slot)];
    // The default-text marker has no colour of its own, so the picker starts at black for it.
    const QColor start = c == kDefaultTextColour ? QColor(Qt::black) : ToQColor(c);
    const QColor picked = QColorDialog::getColor(start, this);
    // Cancelling the picker returns an invalid colour and leaves the slot unchanged.
    if (!picked.isValid()) return;
    c = PickedSlotColor(FromQColor(picked));
    ShowColour();
    Edited();
  });
}

// Rebuilds the list in display order with filling_ set, so clear and setCurrentRow neither store
// nor show anything through currentRowChanged. The caller must then call Show to refresh the form.
void FileTypesPage::FillList() {
  filling_ = true;
  list_->clear();
  for (std::uint8_t type : edit_->Seq()) list_->addItem(Q(edit_->Row(type).type.description));
  list_->setCurrentRow(edit_->DisplayPosition(current_));
  filling_ = false;
}

void FileTypesPage::SelectPosition(int position) { list_->setCurrentRow(position); }

void FileTypesPage::Show(int type) {
  filling_ = true;
  // current_ is set before the fields are filled, so the next Store writes into this type.
  current_ = type;
  const EditedFileType& row = edit_->Row(type);
  const FileType& t = row.type;
  // Types numbered from kBuiltinTypeCount upward are user-added. Only those types have an editable
  // description and can be removed.
  const bool custom = type >= kBuiltinTypeCount;
  description_->setText(Q(t.description));
  description_->setReadOnly(!custom);
  extensions_->setText(Joined(t.extensions));
  wildcard_->setText(Q(t.wildcard));
  firstLine_->setText(Q(t.firstLine));
  // The syntax name comes from the edited row, not from the FileType, because Store writes it to
  // row.syntax.
  syntax_->setEditText(Q(row.syntax));
  completion_->setEditText(Q(t.completionFile));
  tab_->setValue(t.tab);
  indent_->setValue(t.indent);
  margin_->setValue(t.margin);
  wordWrap_->setChecked(t.wordWrap);
  autoIndent_->setChecked(t.autoIndent);
  tabIndent_->setChecked(t.tabIndent);
  insertSpace_->setChecked(t.insertSpace);
  hardBreak_->setChecked(t.hardBreak);
  wrapAtColumn_->setChecked(t.wrapAtColumn);
  showMarker_->setChecked(t.showMarker);
  markers_->setText(MarkersText(t.columnMarkers));
  indentOpen_->setText(CharText(t.indentOpen));
  indentClose_->setText(CharText(t.indentClose));
  endOfStatement_->setText(CharText(t.endOfStatement));
  function_->setText(Q(t.function));
  function2_->setText(Q(t.function2));
  // Pattern values outside the spin range 0..5 are clamped for display. A stored 7 shows as 5 and
  // becomes 5 at the next Store.
  pattern_->setValue(std::clamp(t.pattern, 0, 5));
  pattern2_->setValue(std::clamp(t.pattern2, 0, 5));
  common_->setChecked(t.common);
  disableCompletion_->setChecked(t.disableAutoCompletion);
  trim_->setChecked(t.trimTrailingSpaces);
  htmlToolbar_->setChecked(t.htmlToolbar);
  explorer_->setChecked(t.explorer);
  remove_->setEnabled(custom);
  const int position = edit_->DisplayPosition(type);
  // The move buttons depend on the display position, not on the table index: the first row cannot
  // move up and the last cannot move down. Add is turned off once the copy holds kMaxFileTypes.
  up_->setEnabled(position > 0);
  down_->setEnabled(position + 1 < edit_->Count());
  add_->setEnabled(edit_->Count() < kMaxFileTypes);
  // The colour slots depend on the type's syntax file, so they are rebuilt for each type shown.
  FillColourSlots();
  filling_ = false;
}

void FileTypesPage::Store() {
  // Store does nothing while filling, so signals raised during Show cannot write a half-filled
  // form into the type.
  if (filling_) return;
  EditedFileType& row = edit_->Row(current_);
  FileType& t = row.type;
  // Built-in descriptions are never written back, matching their read-only field.
  if (current_ >= kBuiltinTypeCount) t.description = U(description_->text());
  t.extensions = ParseExtensions(U(extensions_->text()));
  t.wildcard = U(wildcard_->text());
  t.firstLine = U(firstLine_->text());
  row.syntax = U(syntax_->currentText());
  t.completionFile = U(completion_->currentText());
  t.tab = tab_->value();
  t.indent = indent_->value();
  t.margin = margin_->value();
  t.wordWrap = wordWrap_->isChecked();
  t.autoIndent = autoIndent_->isChecked();
  t.tabIndent = tabIndent_->isChecked();
  t.insertSpace = insertSpace_->isChecked();
  t.hardBreak = hardBreak_->isChecked();
  t.wrapAtColumn = wrapAtColumn_->isChecked();
  t.showMarker = showMarker_->isChecked();
  // Bad marker text leaves the old markers in place; Validate reports the bad text separately.
  if (std::optional<std::array<int, kColumnMarkerCount>> m = ParseMarkers(markers_->text())) t.columnMarkers = *m;
  // An indent character that does not parse keeps the previous value.
  t.indentOpen = ParseIndentCharacter(U(indentOpen_->text())).value_or(t.indentOpen);
  t.indentClose = ParseIndentCharacter(U(indentClose_->text())).value_or(t.indentClose);
  t.endOfStatement = ParseIndentCharacter(U(endOfStatement_->text())).value_or(t.endOfStatement);
  t.function = U(function_->text());
  t.function2 = U(function2_->text());
  t.pattern = pattern_->value();
  t.pattern2 = pattern2_->value();
  t.common = common_->isChecked();
  t.disableAutoCompletion = disableCompletion_->isChecked();
  t.trimTrailingSpaces = trim_->isChecked();
  t.htmlToolbar = htmlToolbar_->isChecked();
  t.explorer = explorer_->isChecked();
}

void FileTypesPage::FillColourSlots() {
  // filling_ is saved and restored rather than cleared, because Show calls this while it is
  // already filling.
  const bool was = filling_;
  filling_ = true;
  // The previous slot is remembered by its data. If the new entries contain the same slot it stays
  // selected; otherwise the first entry is chosen.
  const int keep = colourSlot_->currentData().isValid() ? colourSlot_->currentData().toInt() : -1;
  colourSlot_->clear();
  SyntaxDef parsed;
  parsed.path = edit_->Row(current_).syntax;
  std::vector<ColorPageEntry> entries;
  // When the syntax file cannot be parsed, the combo stays empty and ShowColour disables the
  // colour controls.
  if (ParseSyntaxFile(parsed)) {
    // The HTML type gets the HTML special mode before its entries are listed, so its colour list
    // is built for that mode.
    if (current_ == kTypeHtml) parsed.specialMode = kSpecialHtml;
    entries = ColorPageEntries(parsed);
  }
  for (const ColorPageEntry& e : entries) colourSlot_->addItem(Q(e.name), e.slot);
  const int at = colourSlot_->findData(keep);
  colourSlot_->setCurrentIndex(at >= 0 ? at : 0);
  filling_ = was;
  ShowColour();
}

void FileTypesPage::ShowColour() {
  // An empty combo has invalid data, which gives slot -1. That disables the button and the box and
  // clears the button's colour.
  const int slot = colourSlot_->currentData().isValid() ? colourSlot_->currentData().toInt() : -1;
  const bool valid = slot >= 0 && slot < kTypeColorCount;
  colourSlot_->setEnabled(colourSlot_->count() > 0);
  colourButton_->setEnabled(valid);
  textColour_->setEnabled(valid);
  if (!valid) {
    textColour_->setChecked(false);
    colourButton_->setStyleSheet(QString());
    return;
  }
  const std::uint32_t c = edit_->Row(current_).colors[std::size_t(slot)];
  // The default-text marker ticks the box and leaves the button unstyled; any other value paints
  // the button with that colour.
  textColour_->setChecked(c == kDefaultTextColour);
  colourButton_->setStyleSheet(c == kDefaultTextColour ? QString()
                                                       : QStringLiteral("background-color: %1").arg(ToQColor(c).name()));
}

void FileTypesPage::AddType() {
  // The current form is stored first. The new type's name comes from a template numbered Count() -
  // kBuiltinTypeCount + 1, so with two custom types already present the new one is numbered 3.
  Store();
  const int added = edit_->Add(Utf8ToUtf16(
      FormatString(LoadString(ids::kTypeNewDescription), {std::to_string(edit_->Count() - kBuiltinTypeCount + 1)})));
  // A negative result from Add means the table is full.
  if (added < 0) {
    ShowMessage(ids::kTypeTableFull, Buttons::Ok, Icon::Warning);
    return;
  }
  current_ = added;
  FillList();
  Show(added);
  // The description is focused and selected, so typing replaces the placeholder name at once.
  description_->setFocus();
  description_->selectAll();
  Edited();
}

void FileTypesPage::RemoveType() {
  // Built-in types cannot be removed; the Remove button is also disabled for them.
  if (current_ < kBuiltinTypeCount) return;
  Store();
  const std::string text = FormatString(LoadString(ids::kTypeRemoveQuestion),
                                        {Utf16ToUtf8(edit_->Row(current_).type.description)});
  MessageRequest ask;
  ask.id = ids::kTypeRemoveQuestion;
  ask.text = text;
  ask.buttons = Buttons::YesNo;
  ask.icon = Icon::Question;
  // No is the default answer, so pressing Enter does not delete the type.
  ask.defaultAnswer = Answer::No;
  if (ShowMessage(ask).answer != Answer::Yes) return;
  // The position is read before Remove. Afterwards the same position holds the next type, or the
  // new last type if the last one was removed: removing position 5 of 6 rows selects position 4 of
  // the 5 left.
  const int position = edit_->DisplayPosition(current_);
  edit_->Remove(current_);
  const int next = std::min(position, edit_->Count() - 1);
  current_ = edit_->Seq()[std::size_t(next)];
  FillList();
  Show(current_);
  Edited();
}

void FileTypesPage::MoveType(int delta) {
  Store();
  // Move returns false at either end, and then nothing is refreshed or marked changed. current_
  // still names the same type, so FillList selects it at its new position.
  if (!edit_->Move(edit_->DisplayPosition(current_), delta)) return;
  FillList();
  Show(current_);
  Edited();
}

void FileTypesPage::Edited() {
  // Edits made while the form is being filled are not counted; otherwise the page is marked
  // changed and the edited callback runs if one is set.
  if (filling_) return;
  changed_ = true;
  if (edited) edited();
}

bool FileTypesPage::Validate() {
  // Store runs first, so the checks see what is typed.
  Store();
  // The markers are checked from the field's text, because Store keeps the old markers when the
  // text is bad.
  if (!ParseMarkers(markers_->text())) {
    ShowMessage(ids::kTypeColumnMarkersInvalid, Buttons::Ok, Icon::Warning);
    markers_->setFocus();
    return false;
  }
  const std::optional<FileTypeProblem> p = edit_->Check();
  if (!p) return true;
  // Selecting the offending row stores the current form and shows the problem type, so the field
  // chosen below holds that type's text.
  list_->setCurrentRow(edit_->DisplayPosition(p->type));
  QLineEdit* field = nullptr;
  switch (p->field) {
    case FileTypeField::Description: field = description_; break;
    case FileTypeField::Extensions: field = extensions_; break;
    case FileTypeField::Wildcard: field = wildcard_; break;
    case FileTypeField::FirstLine: field = firstLine_; break;
    case FileTypeField::Function: field = function_; break;
    case FileTypeField::Function2: field = function2_; break;
    // The file combos are reached through their line edits, so they can be focused and selected
    // like the other fields.
    case FileTypeField::Syntax: field = syntax_->lineEdit(); break;
    case FileTypeField::Completion: field = completion_->lineEdit(); break;
    default: break;
  }
  // For a bad function pattern, the regex is compiled again to get its error text, which is shown
  // together with the field's label.
  if (p->stringId == ids::kFunctionPatternInvalid && field) {
    RegexProgram program;
    RegexCompile(program, U(field->text()), true);
    std::string name(LoadString(p->field == FileTypeField::Function ? ids::kTypeFunctionLabel : ids::kTypeFunction2Label));
    ShowMessage(p->stringId, FormatString(LoadString(p->stringId), {name, RegexErrorText(program.error())}), Buttons::Ok,
                Icon::Warning);
  } else {
    ShowMessage(p->stringId, Buttons::Ok, Icon::Warning);
  }
  if (field) {
    field->setFocus();
    field->selectAll();
  }
  return false;
}

bool FileTypesPage::Apply(MainWindow& window) {
  if (!Validate()) return false;
  // The shell states are recorded before the commit, so UpdateShellIntegration can compare them
  // with the states after it.
  const std::vector<ShellTypeState> before = ShellStates(AppFileTypes());
  // A failed commit shows the settings ini path and leaves the copy as it is, so the user can try
  // again.
  if (!CommitFileTypes(*edit_, window.Documents())) {
    ShowMessage(ids::kFileOperationFailed,
                std::string(LoadString(ids::kFileOperationFailed)) + "\r\n" + IniPath(kSettingIni), Buttons::Ok,
                Icon::Stop);
    return false;
  }
  UpdateShellIntegration(before, ShellStates(AppFileTypes()));
  // The copy is rebuilt from the committed table, and current_ is clamped to its count.
  edit_ = std::make_unique<FileTypeEdit>(AppFileTypes());
  current_ = std::min(current_, edit_->Count() - 1);
  changed_ = false;
  FillList();
  Show(current_);
  return true;
}

PreferencesPageEntry FileTypesPageEntry() {
  // The page is at place 70 in the preferences list. It opens at the active document's type, or at
  // type 0 when no document is active.
  return {70, [](MainWindow& window, QWidget* parent) -> PreferencesPage* {
            CMyEditDoc* doc = window.Active();
            return new FileTypesPage(doc ? doc->FileType() : 0, parent);
          }};
}

}  // namespace kastrell
