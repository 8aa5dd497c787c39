/*
 * A page for the font slots that keeps two copies of them: shown_ holds the fonts as last applied,
 * and edit_ collects changes not yet applied. The slot combo picks which entry of edit_.fonts the
 * family, size, bold and italic fields show. ShowSlot fills those fields from edit_ under
 * filling_, so that their change signals do not write back into the slot. TakeFields copies the
 * fields into the slot and raises edited. Apply writes only the slots that differ from shown_,
 * then lets the main window reload its fonts from the file.
 */
#include "ui/FontsPage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>

#include "app/IniFiles.h"
#include "app/IniStore.h"
#include "app/PreferenceValues.h"
#include "platform/StringIds.h"
#include "ui/MainWindow.h"
#include "ui/PreferencesDialog.h"
#include "ui/ScreenFonts.h"
#include "ui/UiText.h"

namespace kastrell {

namespace {

constexpr std::u16string_view kFontsSection = u"Fonts";
constexpr std::uint8_t kFixedModern = 0x31;  // fixed pitch, modern family

// Linear search of the slot table by id. An unknown id falls back to index 0, so the page then
// shows the first slot.
std::size_t IndexOfSlot(std::uint32_t slot) {
  const auto& table = FontSlotTable();
  for (std::size_t i = 0; i < table.size(); ++i)
    if (table[i].id == slot) return i;
  return 0;
}

// A negative index, such as the -1 of a combo with no current item, is clamped to 0 before the
// table is indexed.
std::uint32_t SlotIdAt(int index) { return FontSlotTable()[std::size_t(std::max(index, 0))].id; }

}  // namespace

FontsPage::FontsPage(QWidget* parent) : PreferencesPage(parent), shown_(AppFontSlots()), edit_(AppFontSlots()) {
  setObjectName(QStringLiteral("fontsPage"));
  slot_ = new QComboBox(this);
  slot_->setObjectName(QStringLiteral("fontSlot"));
  // Items are added in table order, each with its slot id as data. That makes a combo index equal
  // to a table index, and Slot() and IndexOfSlot rely on it.
  for (const FontSlotInfo& info : FontSlotTable()) slot_->addItem(UiText(info.id), info.id);
  family_ = new QComboBox(this);
  family_->setObjectName(QStringLiteral("fontFamily"));
  // Fixed-pitch families first: the editor's slots want them.
  QStringList fixed, other;
  for (const QString& f : QFontDatabase::families()) {
    if (!OfferedFontFamily(f.toStdU16String())) continue;
    (QFontDatabase::isFixedPitch(f) ? fixed : other).append(f);
  }
  family_->addItems(fixed);
  family_->addItems(other);
  size_ = new QSpinBox(this);
  size_->setObjectName(QStringLiteral("fontSize"));
  size_->setRange(1, 200);
  bold_ = new QCheckBox(UiText(ids::kPrefBold), this);
  bold_->setObjectName(QStringLiteral("fontBold"));
  italic_ = new QCheckBox(UiText(ids::kPrefItalic), this);
  italic_->setObjectName(QStringLiteral("fontItalic"));
  mirror_ = new QCheckBox(UiText(ids::kPrefMirror), this);
  mirror_->setObjectName(QStringLiteral("fontMirror"));
  // Mirror is not per slot, so it is set once here, and ShowSlot never touches it.
  mirror_->setChecked(edit_.mirror);
  preview_ = new QLabel(QStringLiteral("AaBbYyZz 0123 你好"), this);
  preview_->setObjectName(QStringLiteral("fontPreview"));
  preview_->setMinimumHeight(60);
  preview_->setAlignment(Qt::AlignCenter);
  preview_->setFrameShape(QFrame::StyledPanel);

  auto* form = new QFormLayout(this);
  form->addRow(BuddyLabel(ids::kPrefFontSlot, slot_, this), slot_);
  form->addRow(BuddyLabel(ids::kPrefFontFamily, family_, this), family_);
  form->addRow(BuddyLabel(ids::kPrefFontSize, size_, this), size_);
  form->addRow(bold_);
  form->addRow(italic_);
  form->addRow(preview_);
  form->addRow(mirror_);

  connect(slot_, &QComboBox::currentIndexChanged, this, [this] { ShowSlot(); });
  connect(family_, &QComboBox::currentIndexChanged, this, [this] { TakeFields(); });
  connect(size_, &QSpinBox::valueChanged, this, [this] { TakeFields(); });
  connect(bold_, &QCheckBox::toggled, this, [this] { TakeFields(); });
  connect(italic_, &QCheckBox::toggled, this, [this] { TakeFields(); });
  // Mirror goes straight into edit_ instead of through TakeFields, because it belongs to no slot.
  connect(mirror_, &QCheckBox::toggled, this, [this](bool on) {
    edit_.mirror = on;
    if (edited) edited();
  });
  ChooseSlot(edit_.screen);
}

QString FontsPage::Title() const { return UiText(ids::kPrefFontsTitle); }

// When the index is already current, setCurrentIndex emits no currentIndexChanged, so ShowSlot is
// called by hand. For example, the first addItem made index 0 current before the signal was
// connected, so the editor's slot at index 0 needs this branch.
void FontsPage::ChooseSlot(std::uint32_t slot) {
  const int index = int(IndexOfSlot(slot));
  if (slot_->currentIndex() == index) ShowSlot();
  else slot_->setCurrentIndex(index);
}

std::uint32_t FontsPage::Slot() const { return SlotIdAt(slot_->currentIndex()); }

// An empty slot shows the font that QFontOf gives for nullopt: its family, its point size (at
// least 1, since a pixel-sized font reports -1), and its bold and italic.
void FontsPage::ShowSlot() {
  const std::optional<LogFont>& font = edit_.fonts[IndexOfSlot(Slot())];
  const QFont shown = QFontOf(font, ScreenDpi());
  // While filling_ is set, the field signals reach TakeFields and return at once. Without it,
  // merely viewing an empty slot would store a font in it and mark the page changed.
  filling_ = true;
  const QString face = font ? QString::fromStdU16String(font->face) : shown.family();
  // A face missing from the list, for example one that OfferedFontFamily filtered out, is inserted
  // at the top so that findText can select it.
  if (family_->findText(face) < 0) family_->insertItem(0, face);
  family_->setCurrentIndex(family_->findText(face));
  const int dpi = ScreenDpi();
  // A stored height of 0 is shown as 10 points at the screen DPI.
  size_->setValue(font ? PointsOfHeight(font->height ? font->height : HeightOfPoints(10, dpi), dpi)
                       : std::max(1, shown.pointSize()));
  bold_->setChecked(font ? font->weight >= 600 : shown.bold());
  italic_->setChecked(font ? font->italic != 0 : shown.italic());
  filling_ = false;
  preview_->setFont(shown);
}

// Starting from the stored font, or from a default LogFont for an empty slot, keeps every field
// this page does not edit. Assigning the result makes the slot non-empty, so Changed() turns true.
void FontsPage::TakeFields() {
  if (filling_) return;
  std::optional<LogFont>& font = edit_.fonts[IndexOfSlot(Slot())];
  LogFont f = font.value_or(LogFont{});
  const std::u16string face = family_->currentText().toStdU16String();
  // The pitch and family byte is recomputed only for a new slot or a new face. A stored value
  // therefore survives size, bold or italic edits.
  if (!font || f.face != face) f.pitchAndFamily = QFontDatabase::isFixedPitch(family_->currentText()) ? kFixedModern : 0;
  f.face = face;
  f.height = HeightOfPoints(size_->value(), ScreenDpi());
  f.weight = bold_->isChecked() ? 700 : 400;
  f.italic = italic_->isChecked() ? 1 : 0;
  font = f;
  preview_->setFont(QFontOf(font, ScreenDpi()));
  if (edited) edited();
}

// Writes through WritePreferencesIni's callback. The loop stops at the first failing SetBinary,
// and its false makes Apply return false.
bool FontsPage::Apply(MainWindow& window) {
  const std::string path = IniPath(kMainIni);
  const bool written = WritePreferencesIni(path, [this](IniBuffer* b) {
    bool ok = true;
    const auto& table = FontSlotTable();
    for (std::size_t i = 0; ok && i < table.size(); ++i) {
      // Unchanged slots are skipped, and so are empty ones: an empty edit_ slot is never written.
      if (edit_.fonts[i] == shown_.fonts[i] || !edit_.fonts[i]) continue;
      const auto bytes = EncodeLogFont(*edit_.fonts[i]);
      ok = IniStore::SetBinary(b, kFontsSection, table[i].key, bytes.data(), bytes.size());
    }
    if (ok && edit_.mirror != shown_.mirror) ok = IniStore::SetInt(b, kFontsSection, u"Mirror", edit_.mirror ? 1 : 0);
    return ok;
  });
  // On failure shown_ stays as it was, so Changed() remains true and the edits are kept.
  if (!written) return false;
  // From here edit_ equals shown_, so Changed() is false until the next edit.
  shown_.fonts = edit_.fonts;
  shown_.mirror = edit_.mirror;
  // The slots are read again: the editor takes its font (a new measurer,
  // every pane re-laid), the other windows theirs.
  IniStore::ReadFile(path, [&window](const IniBuffer* b) {
    // Fonts are reread from the file just written rather than taken from edit_, so the windows get
    // exactly what was stored.
    window.Fonts().Load(b);
    return 0;
  });
  return true;
}

}  // namespace kastrell
