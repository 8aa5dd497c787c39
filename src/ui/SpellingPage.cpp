/*
 * The spelling page of the preferences. It shows five ignore options, driven by a table of
 * settings members, and two language boxes, all read from the settings when the page is built.
 * Fields collects the boxes over the read values, Changed compares them, and Apply writes only
 * what differs. The ignore options go to the main ini's Spell Checker section and the two
 * languages to the per-user values file. A language box refuses to stay ticked when its dictionary
 * is missing.
 */
#include "ui/SpellingPage.h"

#include <QCheckBox>
#include <QVBoxLayout>

#include "app/Directories.h"
#include "app/IniFiles.h"
#include "app/IniStore.h"
#include "app/UserValues.h"
#include "platform/MessageBoxes.h"
#include "platform/Platform.h"
#include "platform/StringIds.h"
#include "ui/MainWindow.h"
#include "ui/PageFields.h"
#include "ui/PreferencesDialog.h"
#include "ui/UiText.h"

namespace kastrell {

namespace {

constexpr std::u16string_view kSection = u"Spell Checker";

// One ignore option: its ini key, the SpellSettings member it sets and the box's object name.
struct OptionKey {
  std::u16string_view key;
  bool SpellSettings::*member;
  const char* name;
};
// Order matters: entry i takes its label from the string id kPrefIgnoreNumber plus i.
constexpr OptionKey kOptions[5] = {{u"Ignore Number", &SpellSettings::ignoreNumber, "ignoreNumber"},
                                   {u"Ignore HTML", &SpellSettings::ignoreHtml, "ignoreHtml"},
                                   {u"Ignore Url", &SpellSettings::ignoreUrl, "ignoreUrl"},
                                   {u"Ignore All Capital", &SpellSettings::ignoreAllCapital, "ignoreAllCapital"},
                                   {u"Ignore Mixed Case", &SpellSettings::ignoreMixedCase, "ignoreMixedCase"}};

SpellSettings ReadShown() {
  // Read the same way as for opening a spell check, so the page starts from the values a check
  // would use.
  return IniStore::ReadFile(IniPath(kMainIni), [](const IniBuffer* ini) {
    return ReadSpellSettings(ini, AppUserValues(), *CurrentPlatform().system, AppDirectories().install);
  });
}

}  // namespace

SpellingPage::SpellingPage(QWidget* parent) : PreferencesPage(parent), shown_(ReadShown()) {
  setObjectName(QStringLiteral("spellingPage"));
  auto* layout = new QVBoxLayout(this);
  for (std::size_t i = 0; i < 5; ++i) {
    options_[i] = PageCheck(*this, UiText(ids::kPrefIgnoreNumber + unsigned(i)), kOptions[i].name,
                            shown_.*kOptions[i].member);
    layout->addWidget(options_[i]);
  }
  us_ = PageCheck(*this, UiText(ids::kPrefSpellUs), "spellUs", shown_.us);
  uk_ = PageCheck(*this, UiText(ids::kPrefSpellUk), "spellUk", shown_.uk);
  for (auto [box, language, name] : {std::tuple{us_, SpellLanguage::Us, "US English "},
                                     std::tuple{uk_, SpellLanguage::Uk, "UK English "}}) {
    layout->addWidget(box);
    connect(box, &QCheckBox::toggled, this, [box, language, name](bool on) {
      // Ticked only with its dictionary: a check could not open it.
      if (on && FindSpellDictionary(language, AppDirectories().install).empty()) {
        SpellOpenError error;
        error.message = ids::kSpellDictionaryMissing;
        error.languageName = name;
        error.package = SpellDictionaryPackage(language);
        ShowMessage(ids::kSpellDictionaryMissing, SpellOpenMessage(error), Buttons::Ok, Icon::Warning);
        box->setChecked(false);
      }
    });
  }
  layout->addStretch();
}

QString SpellingPage::Title() const { return UiText(ids::kPrefSpellingTitle); }

SpellSettings SpellingPage::Fields() const {
  // Starts from the read values so settings without a box keep them.
  SpellSettings s = shown_;
  for (std::size_t i = 0; i < 5; ++i) s.*kOptions[i].member = options_[i]->isChecked();
  s.us = us_->isChecked();
  s.uk = uk_->isChecked();
  return s;
}

bool SpellingPage::Changed() const {
  const SpellSettings s = Fields();
  bool changed = s.us != shown_.us || s.uk != shown_.uk;
  for (const OptionKey& k : kOptions) changed = changed || s.*k.member != shown_.*k.member;
  return changed;
}

bool SpellingPage::Apply(MainWindow&) {
  const SpellSettings s = Fields();
  const bool written = WritePreferencesIni(IniPath(kMainIni), [&](IniBuffer* b) {
    bool ok = true;
    for (const OptionKey& k : kOptions)
      if (ok && s.*k.member != shown_.*k.member) ok = IniStore::SetInt(b, kSection, k.key, s.*k.member ? 1 : 0);
    return ok;
  });
  // On failure shown_ keeps the old values, so Changed stays true and the languages are not
  // written.
  if (!written) return false;
  // The languages are per-user values, both kept together.
  if ((s.us != shown_.us || s.uk != shown_.uk) && !WritePreferencesIni(AppUserValues().Path(), [&s](IniBuffer* b) {
        return IniStore::SetInt(b, kSection, u"0", s.us ? 1 : 0) && IniStore::SetInt(b, kSection, u"1", s.uk ? 1 : 0);
      }))
    return false;
  // Taken as shown only after both files are written, so the next Apply compares against what was
  // stored.
  shown_ = s;
  return true;
}

}  // namespace kastrell
