/*
 * Edits a copy of the application's colour slots. shown_ and edit_ both start from AppViewStyle's
 * colours, and every control changes only edit_. Each change then calls ShowSlot to refresh the
 * default checkbox and preview, and reports through edited. Changed compares edit_ with shown_.
 * Apply writes edit_ to the main INI and, only if that succeeds, makes it both the shown state and
 * the application's colours, then invalidates the views of every frame so they repaint.
 */
#include "ui/ColorsPage.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/IniFiles.h"
#include "app/IniStore.h"
#include "platform/Platform.h"
#include "platform/StringIds.h"
#include "ui/ChildFrame.h"
#include "ui/MainWindow.h"
#include "ui/PreferencesDialog.h"
#include "ui/UiText.h"
#include "view/ColourSchemes.h"
#include "view/DocumentSession.h"

namespace kastrell {

namespace {

// Colour packs red into bits 0–7, green into 8–15 and blue into 16–23: 0x00FF8000 gives red 0x00,
// green 0x80, blue 0xFF.
QColor QColourOf(Colour c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }
// The slots' names in slot order; the output window's is the font slot's.
constexpr unsigned kSlotNames[kColourSlotCount] = {
    ids::kPrefColourSlotText, 46540, 46541, 46542, 46543, 46544, 20023, 46546, 46547, 46548, 46549, 46550, 46551, 46552};

// This is the inverse of QColourOf; alpha is dropped.
Colour ColourOf(const QColor& c) { return Colour(c.red()) | Colour(c.green()) << 8 | Colour(c.blue()) << 16; }

}  // namespace

ColorsPage::ColorsPage(QWidget* parent)
    : PreferencesPage(parent), shown_(AppViewStyle().colours), edit_(AppViewStyle().colours) {
  setObjectName(QStringLiteral("colorsPage"));
  slots_ = new QListWidget(this);
  slots_->setObjectName(QStringLiteral("colourSlots"));
  for (unsigned id : kSlotNames) slots_->addItem(UiText(id));
  auto* foreground = new QPushButton(UiText(ids::kPrefForeground), this);
  foreground->setObjectName(QStringLiteral("colourForeground"));
  auto* background = new QPushButton(UiText(ids::kPrefBackground), this);
  background->setObjectName(QStringLiteral("colourBackground"));
  desktop_ = new QCheckBox(UiText(ids::kPrefDesktopColours), this);
  desktop_->setObjectName(QStringLiteral("colourDesktop"));
  sync_ = new QCheckBox(UiText(ids::kPrefSync), this);
  sync_->setObjectName(QStringLiteral("colourSync"));
  // The sync box starts from the slots being edited, not from a default.
  sync_->setChecked(edit_.sync);
  scheme_ = new QComboBox(this);
  scheme_->setObjectName(QStringLiteral("colourScheme"));
  // The combo's row index is what ChooseScheme later casts to ColourScheme.
  for (unsigned id : {ids::kPrefSchemeDesktop, ids::kPrefSchemeLight, ids::kPrefSchemeDark})
    scheme_->addItem(UiText(id));
  preview_ = new QLabel(this);
  preview_->setObjectName(QStringLiteral("colourPreview"));
  preview_->setMinimumHeight(48);
  preview_->setAlignment(Qt::AlignCenter);
  preview_->setAutoFillBackground(true);
  preview_->setText(QStringLiteral("AaBbYyZz 0123 {}[]"));

  auto* buttons = new QVBoxLayout;
  buttons->addWidget(foreground);
  buttons->addWidget(background);
  buttons->addWidget(desktop_);
  buttons->addStretch();
  auto* top = new QHBoxLayout;
  top->addWidget(slots_, 1);
  top->addLayout(buttons);
  auto* form = new QFormLayout;
  form->addRow(sync_);
  form->addRow(BuddyLabel(ids::kPrefScheme, scheme_, this), scheme_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(BuddyLabel(ids::kPrefColourItem, slots_, this));
  layout->addLayout(top, 1);
  layout->addLayout(form);
  layout->addWidget(preview_);

  auto pick = [this](bool back) {
    // A current row of -1 (nothing selected) is treated as slot 0. The dialog opens on the slot's
    // present colour, and a cancelled dialog gives an invalid colour, which leaves the slot
    // untouched.
    const int slot = std::max(slots_->currentRow(), 0);
    const SlotColours& c = edit_.slots[std::size_t(slot)];
    const QColor chosen = QColorDialog::getColor(QColourOf(back ? c.background : c.foreground), this);
    if (chosen.isValid()) SetColour(back, ColourOf(chosen));
  };
  connect(foreground, &QPushButton::clicked, this, [pick] { pick(false); });
  connect(background, &QPushButton::clicked, this, [pick] { pick(true); });
  connect(slots_, &QListWidget::currentRowChanged, this, [this] { ShowSlot(); });
  connect(desktop_, &QCheckBox::toggled, this, [this](bool on) {
    // filling_ is set while ShowSlot ticks the box itself, so only the user's ticking resets the
    // slot; unticking does nothing.
    if (filling_ || !on) return;
    // "默认" on: the slot follows the desktop again.
    const ColourSlot slot = ColourSlot(std::max(slots_->currentRow(), 0));
    // The slot is refilled from the current desktop colours.
    edit_[slot] = DefaultSlotColours(slot, CurrentPlatform().colours);
    ShowSlot();
    if (edited) edited();
  });
  connect(sync_, &QCheckBox::toggled, this, [this](bool on) {
    edit_.sync = on;
    if (edited) edited();
  });
  connect(scheme_, &QComboBox::activated, this, [this](int scheme) { ChooseScheme(scheme); });
  // Moving from no row to row 0 fires currentRowChanged, which draws the first slot's state and
  // preview.
  slots_->setCurrentRow(0);
}

QString ColorsPage::Title() const { return UiText(ids::kPrefColorsTitle); }

void ColorsPage::ChooseSlot(int slot) { slots_->setCurrentRow(slot); }

void ColorsPage::SetColour(bool background, Colour colour) {
  // The colour goes into the slot under the current row, or slot 0 when no row is selected.
  SetSlotColour(edit_, ColourSlot(std::max(slots_->currentRow(), 0)), background, colour);
  ShowSlot();
  if (edited) edited();
}

void ColorsPage::ChooseScheme(int scheme) {
  // The scheme is built from the present edit_ and the desktop colours and then replaces edit_
  // wholesale.
  edit_ = SchemeSlots(ColourScheme(scheme), edit_, CurrentPlatform().colours);
  ShowSlot();
  if (edited) edited();
}

void ColorsPage::ShowSlot() {
  const SlotColours& c = edit_.slots[std::size_t(std::max(slots_->currentRow(), 0))];
  // filling_ is raised around setChecked so the toggled handler ignores this programmatic change.
  filling_ = true;
  desktop_->setChecked(c.useDefaults);
  // Picking a colour clears "默认"; only ticking it does something.
  desktop_->setEnabled(!c.useDefaults);
  filling_ = false;
  QPalette p = preview_->palette();
  p.setColor(QPalette::Window, QColourOf(c.background));
  p.setColor(QPalette::WindowText, QColourOf(c.foreground));
  preview_->setPalette(p);
}

bool ColorsPage::Apply(MainWindow& window) {
  // If writing fails, nothing else changes: shown_ still differs from edit_, so Changed stays
  // true.
  if (!WritePreferencesIni(IniPath(kMainIni), [this](IniBuffer* b) { return WriteColourSlots(b, edit_); }))
    return false;
  shown_ = edit_;
  // Colours are drawn from the slots: a repaint shows them, no scan is needed.
  AppViewStyle().colours = edit_;
  // Derive runs after the colours are replaced so derived style values follow the new slots.
  AppViewStyle().Derive();
  for (ChildFrame* frame : window.Frames()) frame->Session().InvalidateViews();
  return true;
}

}  // namespace kastrell
