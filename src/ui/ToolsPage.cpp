/*
 * Builds the tool settings editor: a dialog with a group chooser, that group's tool list with add,
 * remove and move buttons, and one set of fields for the selected tool. ShowGroup refills the list
 * from the chosen group, and ShowTool copies the selected ToolRecord into the fields. Take writes
 * every field back whenever one changes, and the filling_ flag keeps that from happening while
 * fields are being loaded. EditPattern edits one tool's output regex and packed capture-group
 * numbers in a nested modal dialog. EditToolSettings works on a copy and commits it only on OK,
 * while NewToolsPage edits the caller's settings directly.
 */
#include "ui/ToolsPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "tools/OutputParser.h"

namespace kastrell {

namespace {

// LoadString's text is treated as UTF-8.
QString T(unsigned id) { return QString::fromUtf8(LoadString(id).data(), qsizetype(LoadString(id).size())); }
QString Q(std::u16string_view s) { return QString::fromUtf16(s.data(), qsizetype(s.size())); }
// QString's UTF-16 code units are copied as char16_t; the length counts code units, so a surrogate
// pair keeps both of its units.
std::u16string U(const QString& s) { return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), std::size_t(s.size())); }

// The insertable macro names, in menu order; each is inserted verbatim at the field's cursor.
constexpr const char16_t* kMacros[] = {u"$(FilePath)", u"$(FileDir)", u"$(FileName)", u"$(FileNameNoExt)",
                                       u"$(FilePathNoDrv)", u"$(FileExt)", u"$(CurLine)", u"$(CurCol)",
                                       u"$(CurSel)", u"$(CurWord)", u"$(Copy)", u"$(AppDir)", u"$(ProjectName)",
                                       u"$(DirWin)", u"$(WindowList)", u"$(Prompt)"};

// A button whose menu inserts the macros' names into a field.
QToolButton* MacroButton(QWidget* parent, QLineEdit* field) {
  auto* button = new QToolButton(parent);
  button->setText(T(ids::kToolMacrosButton));
  button->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(button);
  for (const char16_t* m : kMacros) {
    // The pointers are to string literals, so capturing them in the lambda stays valid as long as
    // the menu exists.
    QObject::connect(menu->addAction(Q(m)), &QAction::triggered, field, [field, m] { field->insert(Q(m)); });
  }
  button->setMenu(menu);
  return button;
}

// The output pattern dialog: the default parser, or a regex with the tags of
// the file, line and column; the presets fill them.
void EditPattern(QWidget* parent, ToolRecord& tool) {
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("outputPatternDialog"));
  dialog.setWindowTitle(T(ids::kOutputPatternTitle));
  // patternMode packs the regex switch and the three group numbers; it is unpacked here and packed
  // again on OK.
  OutputPatternTags tags = UnpackPatternMode(tool.patternMode);
  auto* useDefault = new QCheckBox(T(ids::kPatternDefaultLabel), &dialog);
  useDefault->setChecked(!tags.useRegex);
  auto* regex = new QLineEdit(Q(tool.patternRegex), &dialog);
  regex->setObjectName(QStringLiteral("patternRegex"));
  QSpinBox* spins[3];
  for (QSpinBox*& s : spins) {
    s = new QSpinBox(&dialog);
    // Each tag box accepts 0 through 5; QSpinBox clamps any value set outside that range.
    s->setRange(0, 5);
  }
  spins[0]->setValue(tags.file);
  spins[1]->setValue(tags.line);
  spins[2]->setValue(tags.column);
  auto* presets = new QPushButton(T(ids::kPatternPresetsButton), &dialog);
  auto* presetMenu = new QMenu(presets);
  for (const OutputPatternPreset& p : kOutputPatternPresets) {
    // The locals are captured by reference, which holds because the dialog runs modally inside
    // this function. p is copied, so each action keeps its own preset. A preset switches to regex
    // mode and overwrites all four fields.
    QObject::connect(presetMenu->addAction(Q(p.menuText)), &QAction::triggered, &dialog, [&, p] {
      useDefault->setChecked(false);
      regex->setText(Q(p.regex));
      spins[0]->setValue(p.file);
      spins[1]->setValue(p.line);
      spins[2]->setValue(p.column);
    });
  }
  presets->setMenu(presetMenu);
  auto* form = new QFormLayout;
  form->addRow(useDefault);
  form->addRow(T(ids::kPatternRegexLabel), regex);
  form->addRow(T(ids::kPatternFileLabel), spins[0]);
  form->addRow(T(ids::kPatternLineLabel), spins[1]);
  form->addRow(T(ids::kPatternColumnLabel), spins[2]);
  form->addRow(presets);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addLayout(form);
  layout->addWidget(buttons);
  // Cancel leaves the tool untouched, since both fields are written only after OK.
  if (dialog.exec() != QDialog::Accepted) return;
  tool.patternRegex = U(regex->text());
  // useRegex is the inverse of the checkbox: with the default box checked, the regex text is still
  // stored but switched off.
  tool.patternMode = PackPatternMode({!useDefault->isChecked(), spins[0]->value(), spins[1]->value(), spins[2]->value()});
}

class ToolsPage final : public QDialog {
 public:
  ToolsPage(QWidget* parent, ToolSettings& settings) : QDialog(parent), settings_(settings) {
    setObjectName(QStringLiteral("toolsPage"));
    setWindowTitle(T(ids::kToolsPageTitle));
    group_ = new QComboBox(this);
    group_->setObjectName(QStringLiteral("toolGroup"));
    groupName_ = new QLineEdit(this);
    groupName_->setObjectName(QStringLiteral("toolGroupName"));
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("toolList"));
    auto* add = new QPushButton(T(ids::kToolAddButton), this);
    add->setObjectName(QStringLiteral("toolAdd"));
    auto* remove = new QPushButton(T(ids::kToolRemoveButton), this);
    remove->setObjectName(QStringLiteral("toolRemove"));
    auto* up = new QPushButton(T(ids::kToolUpButton), this);
    up->setObjectName(QStringLiteral("toolUp"));
    auto* down = new QPushButton(T(ids::kToolDownButton), this);
    down->setObjectName(QStringLiteral("toolDown"));

    // Dialog 144's fields, for the selected tool.
    text_ = Field("toolText");
    command_ = Field("toolCommand");
    argument_ = Field("toolArgument");
    initDir_ = Field("toolInitDir");
    capture_ = Check(ids::kToolCaptureLabel, "toolCapture");
    hide_ = Check(ids::kToolHideLabel, "toolHide");
    save_ = Check(ids::kToolSaveFirstLabel, "toolSave");
    filter_ = Check(ids::kToolTextFilterLabel, "toolFilter");
    filterToOutput_ = Check(ids::kToolFilterToOutputLabel, "toolFilterToOutput");
    auto* pattern = new QPushButton(T(ids::kOutputPatternTitle), this);
    pattern->setObjectName(QStringLiteral("toolPattern"));

    auto* form = new QFormLayout;
    form->addRow(T(ids::kToolMenuTextLabel), text_);
    form->addRow(T(ids::kToolCommandLabel), command_);
    auto* argRow = new QHBoxLayout;
    argRow->addWidget(argument_);
    argRow->addWidget(MacroButton(this, argument_));
    form->addRow(T(ids::kToolArgumentLabel), argRow);
    auto* dirRow = new QHBoxLayout;
    dirRow->addWidget(initDir_);
    dirRow->addWidget(MacroButton(this, initDir_));
    form->addRow(T(ids::kToolInitDirLabel), dirRow);
    auto* captureRow = new QHBoxLayout;
    captureRow->addWidget(capture_);
    captureRow->addWidget(pattern);
    form->addRow(captureRow);
    for (QCheckBox* c : {hide_, save_, filter_, filterToOutput_}) form->addRow(c);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {add, remove, up, down}) buttons->addWidget(b);
    buttons->addStretch();
    auto* top = new QFormLayout;
    top->addRow(T(ids::kToolGroupLabel), group_);
    top->addRow(T(ids::kToolGroupNameLabel), groupName_);
    auto* middle = new QHBoxLayout;
    middle->addWidget(list_);
    middle->addLayout(buttons);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setText(T(ids::kOkButton));
    box->button(QDialogButtonBox::Cancel)->setText(T(ids::kCancelButton));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle);
    layout->addLayout(form);
    layout->addWidget(box);

    // User groups show their editable names. The rest take fixed names from consecutive string ids
    // counted from kBeforeOpenGroup; for example, g == kFirstEventGroup + 2 gets kBeforeOpenGroup
    // + 2.
    for (int g = 0; g < kToolGroups; ++g)
      group_->addItem(g < kUserToolGroups ? Q(settings_.groups[std::size_t(g)].name)
                                          : T(ids::kBeforeOpenGroup + unsigned(g - kFirstEventGroup)));
    connect(group_, &QComboBox::currentIndexChanged, this, [this](int) { ShowGroup(); });
    connect(groupName_, &QLineEdit::textEdited, this, [this](const QString& name) {
      const int g = group_->currentIndex();
      // Groups past the user ones have fixed names, so edits to the name field are ignored for
      // them.
      if (g >= kUserToolGroups) return;
      settings_.groups[std::size_t(g)].name = U(name);
      // The combo text follows the edit, so the chooser shows the new name at once.
      group_->setItemText(g, name);
    });
    connect(list_, &QListWidget::currentRowChanged, this, [this](int) { ShowTool(); });
    // textChanged also fires on programmatic setText, which is why Take checks filling_.
    for (QLineEdit* e : {text_, command_, argument_, initDir_}) connect(e, &QLineEdit::textChanged, this, [this] { Take(); });
    for (QCheckBox* c : {capture_, hide_, save_, filter_, filterToOutput_}) connect(c, &QCheckBox::toggled, this, [this] { Take(); });
    connect(add, &QPushButton::clicked, this, [this] {
      std::vector<ToolRecord>& tools = Tools();
      // Add does nothing once the group holds kMaxToolsPerGroup tools.
      if (int(tools.size()) >= kMaxToolsPerGroup) return;
      ToolRecord t;
      t.text = u"Tool";
      tools.push_back(t);
      // Refills the list and selects the new tool, which is last.
      ShowGroup(int(tools.size()) - 1);
    });
    connect(remove, &QPushButton::clicked, this, [this] {
      const int row = list_->currentRow();
      if (row < 0) return;
      Tools().erase(Tools().begin() + row);
      // Selects the same row, or the new last row. Example: with three tools, removing row 2
      // leaves two and selects row 1. Removing the only tool gives -1, which leaves an empty list
      // and a disabled form.
      ShowGroup(std::min(row, int(Tools().size()) - 1));
    });
    connect(up, &QPushButton::clicked, this, [this] { Move(-1); });
    connect(down, &QPushButton::clicked, this, [this] { Move(1); });
    connect(pattern, &QPushButton::clicked, this, [this] {
      // Does nothing when no tool is selected.
      if (ToolRecord* t = Current()) EditPattern(this, *t);
    });
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // setCurrentIndex emits no change signal when the index is already current, so ShowGroup is
    // also called directly.
    group_->setCurrentIndex(settings_.current);
    ShowGroup();
  }

 private:
  QLineEdit* Field(const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    return e;
  }
  QCheckBox* Check(unsigned id, const char* name) {
    auto* c = new QCheckBox(T(id), this);
    c->setObjectName(QString::fromLatin1(name));
    return c;
  }
  // A combo index of -1 is clamped to group 0 instead of being used as an index.
  std::vector<ToolRecord>& Tools() { return settings_.groups[std::size_t(std::max(0, group_->currentIndex()))].tools; }
  ToolRecord* Current() {
    const int row = list_->currentRow();
    // Null when no row is selected or the row lies past the end of the group.
    return row >= 0 && row < int(Tools().size()) ? &Tools()[std::size_t(row)] : nullptr;
  }
  void ShowGroup(int select = 0) {
    const int g = group_->currentIndex();
    groupName_->setEnabled(g < kUserToolGroups);
    groupName_->setText(g < kUserToolGroups ? Q(settings_.groups[std::size_t(g)].name) : QString());
    filling_ = true;
    list_->clear();
    for (const ToolRecord& t : Tools()) list_->addItem(Q(t.text));
    filling_ = false;
    // A select value below 0 becomes 0; an empty group selects no row.
    list_->setCurrentRow(Tools().empty() ? -1 : std::max(0, select));
    ShowTool();
  }
  void ShowTool() {
    const ToolRecord* t = Current();
    filling_ = true;
    // With no tool selected, every field is disabled and shows a default ToolRecord's values.
    for (QWidget* w : std::initializer_list<QWidget*>{text_, command_, argument_, initDir_, capture_, hide_, save_, filter_, filterToOutput_})
      w->setEnabled(t != nullptr);
    const ToolRecord none;
    const ToolRecord& r = t ? *t : none;
    text_->setText(Q(r.text));
    command_->setText(Q(r.command));
    argument_->setText(Q(r.argument));
    initDir_->setText(Q(r.initDir));
    capture_->setChecked(r.captureOutput);
    hide_->setChecked(r.hide);
    save_->setChecked(r.saveFirst);
    filter_->setChecked(r.textFilter);
    filterToOutput_->setChecked(r.filterToOutput);
    filling_ = false;
  }
  void Take() {
    ToolRecord* t = Current();
    // Skipped during a fill; otherwise the first setText would copy half-loaded fields over the
    // record.
    if (!t || filling_) return;
    t->text = U(text_->text());
    t->command = U(command_->text());
    t->argument = U(argument_->text());
    t->initDir = U(initDir_->text());
    t->captureOutput = capture_->isChecked();
    t->hide = hide_->isChecked();
    t->saveFirst = save_->isChecked();
    t->textFilter = filter_->isChecked();
    t->filterToOutput = filterToOutput_->isChecked();
    // Keeps the list entry's text in step with the menu text field.
    if (QListWidgetItem* item = list_->currentItem()) item->setText(text_->text());
  }
  void Move(int by) {
    const int row = list_->currentRow();
    const int to = row + by;
    // Moves only between existing rows; for example, Up on row 0 gives -1 and does nothing.
    if (row < 0 || to < 0 || to >= int(Tools().size())) return;
    std::swap(Tools()[std::size_t(row)], Tools()[std::size_t(to)]);
    // Refills the list and keeps the moved tool selected.
    ShowGroup(to);
  }

  ToolSettings& settings_;
  QComboBox* group_;
  QLineEdit* groupName_;
  QListWidget* list_;
  QLineEdit *text_, *command_, *argument_, *initDir_;
  QCheckBox *capture_, *hide_, *save_, *filter_, *filterToOutput_;
  // True while the fields are being loaded from a record.
  bool filling_ = false;
};

}  // namespace

QDialog* NewToolsPage(QWidget* parent, ToolSettings& settings) { return new ToolsPage(parent, settings); }

bool EditToolSettings(QWidget* parent, ToolSettings& settings) {
  // Works on a copy, so Cancel leaves settings exactly as they were.
  ToolSettings edited = settings;
  ToolsPage page(parent, edited);
  if (page.exec() != QDialog::Accepted) return false;
  settings = std::move(edited);
  return true;
}

}  // namespace kastrell
