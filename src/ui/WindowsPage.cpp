/*
 * Preferences page for which edge holds the side window, and for the selector's position, rows,
 * tab width limits, middle-button and focus-colour flags. shown_ and shownRight_ hold the values
 * last read or written; Changed compares the clamped fields with them. Apply writes all seven keys
 * under Tool Option in the main ini in one call. Only when that succeeds does it update the shown
 * values, AppOptions and the main window. Every edit to a control is reported through ReportEdit.
 */
#include "ui/WindowsPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>

#include "app/GlobalOptions.h"
#include "app/IniFiles.h"
#include "app/IniStore.h"
#include "platform/StringIds.h"
#include "ui/DocumentWindows.h"
#include "ui/MainWindow.h"
#include "ui/PageFields.h"
#include "ui/PreferencesDialog.h"
#include "ui/SideWindow.h"
#include "ui/UiText.h"

namespace kastrell {

namespace {

constexpr std::u16string_view kToolOption = u"Tool Option";
// String ids of the combo entries. The entries' order gives the index meaning: side 0 is left and
// 1 is right, selector 0 is top and 1 is bottom.
constexpr unsigned kLeft = 21707, kRight = 21708, kBottom = 21709, kTop = 21710;

}  // namespace

WindowsPage::WindowsPage(QWidget* parent)
    : PreferencesPage(parent), shown_(ReadSelectorSettings()), shownRight_(AppOptions().rightCliptext) {
  setObjectName(QStringLiteral("windowsPage"));
  side_ = new QComboBox(this);
  side_->setObjectName(QStringLiteral("sidePosition"));
  side_->addItems({UiText(kLeft), UiText(kRight)});
  side_->setCurrentIndex(shownRight_ ? 1 : 0);
  selector_ = new QComboBox(this);
  selector_->setObjectName(QStringLiteral("selectorPosition"));
  selector_->addItems({UiText(kTop), UiText(kBottom)});
  selector_->setCurrentIndex(shown_.top ? 0 : 1);
  // Builds a spin box whose range clamps the value it starts with; any change counts as an edit of
  // the page.
  auto spin = [this](const char* name, int lo, int hi, int value) {
    auto* s = new QSpinBox(this);
    s->setObjectName(QLatin1String(name));
    s->setRange(lo, hi);
    s->setValue(value);
    connect(s, &QSpinBox::valueChanged, this, [this] { ReportEdit(*this); });
    return s;
  };
  rows_ = spin("selectorRows", 1, 10, shown_.rows);
  min_ = spin("tabMin", 5, 50, shown_.minChars);
  max_ = spin("tabMax", 5, 50, shown_.maxChars);
  auto* defaults = new QPushButton(UiText(ids::kPrefDefaultSize), this);
  defaults->setObjectName(QStringLiteral("tabDefaultSize"));
  middle_ = PageCheck(*this, UiText(ids::kPrefMiddleButton), "middleButton", shown_.middleButton);
  focus_ = PageCheck(*this, UiText(ids::kPrefFocusColour), "focusColour", shown_.focus);

  auto* widths = new QHBoxLayout;
  widths->addWidget(BuddyLabel(ids::kPrefTabMin, min_, this));
  widths->addWidget(min_);
  widths->addWidget(BuddyLabel(ids::kPrefTabMax, max_, this));
  widths->addWidget(max_);
  widths->addWidget(defaults);
  auto* form = new QFormLayout(this);
  form->addRow(BuddyLabel(ids::kPrefSidePosition, side_, this), side_);
  form->addRow(BuddyLabel(ids::kPrefSelectorPosition, selector_, this), selector_);
  form->addRow(BuddyLabel(ids::kPrefSelectorRows, rows_, this), rows_);
  form->addRow(widths);
  form->addRow(middle_);
  form->addRow(focus_);

  for (QComboBox* c : {side_, selector_})
    connect(c, &QComboBox::currentIndexChanged, this, [this] { ReportEdit(*this); });
  // setValue fires valueChanged, so restoring the default widths also marks the page as edited.
  connect(defaults, &QPushButton::clicked, this, [this] {
    min_->setValue(7);
    max_->setValue(18);
  });
}

QString WindowsPage::Title() const { return UiText(ids::kPrefWindowsTitle); }

// The values are clamped here, so Changed and Apply both work with the values that would be kept.
SelectorSettings WindowsPage::Fields() const {
  SelectorSettings s;
  s.rows = rows_->value();
  s.minChars = min_->value();
  s.maxChars = max_->value();
  s.middleButton = middle_->isChecked();
  s.focus = focus_->isChecked();
  s.top = selector_->currentIndex() == 0;
  return ClampSelectorSettings(s);
}

// The side window's edge is not part of SelectorSettings, so it is compared separately.
bool WindowsPage::Changed() const { return !(Fields() == shown_) || (side_->currentIndex() == 1) != shownRight_; }

bool WindowsPage::Apply(MainWindow& window) {
  const SelectorSettings s = Fields();
  const bool right = side_->currentIndex() == 1;
  using Entry = std::pair<std::u16string_view, int>;
  const std::initializer_list<Entry> entries{{u"Rows", s.rows},
                                                         {u"Min", s.minChars},
                                                         {u"Max", s.maxChars},
                                                         {u"Middle button", int(s.middleButton)},
                                                         {u"Focus", int(s.focus)},
                                                         {u"Top Selector", int(s.top)},
                                                         {u"Right Cliptext", int(right)}};
  const bool written = WritePreferencesIni(IniPath(kMainIni), [&entries](IniBuffer* b) {
    bool ok = true;
    // The && stops setting keys after the first failure, and the lambda then reports false.
    for (const auto& [key, value] : entries) ok = ok && IniStore::SetInt(b, kToolOption, key, value);
    return ok;
  });
  // On failure nothing in memory changes, so the page still reads as changed.
  if (!written) return false;
  shown_ = s;
  shownRight_ = right;
  AppOptions().rightCliptext = right;
  AppOptions().topSelector = s.top;
  // The clamped values show what was kept.
  rows_->setValue(s.rows);
  min_->setValue(s.minChars);
  max_->setValue(s.maxChars);
  // The open document windows take the new selector settings at once.
  window.Windows().ApplySelectorSettings(s);
  const Qt::DockWidgetArea area = right ? Qt::RightDockWidgetArea : Qt::LeftDockWidgetArea;
  // The dock is moved only when it exists and sits on the other edge.
  if (QDockWidget* dock = window.Side().Dock(); dock && window.dockWidgetArea(dock) != area)
    window.addDockWidget(area, dock);
  return true;
}

}  // namespace kastrell
