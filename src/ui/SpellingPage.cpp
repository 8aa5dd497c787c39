#include "ui/SpellingPage.h"

#include <QCheckBox>
#include <QVBoxLayout>
#include <cerrno>

#include "app/Directories.h"
#include "app/IniFiles.h"
#include "app/IniStore.h"
#include "app/UserValues.h"
#include "platform/MessageBoxes.h"
#include "platform/Platform.h"
#include "platform/StringIds.h"
#include "ui/MainWindow.h"
#include "ui/PreferencesDialog.h"
#include "ui/UiText.h"

namespace kastrell {

namespace {

constexpr std::u16string_view kSection = u"Spell Checker";

struct OptionKey {
  std::u16string_view key;
  bool SpellSettings::*member;
  const char* name;
};
constexpr OptionKey kOptions[5] = {{u"Ignore Number", &SpellSettings::ignoreNumber, "ignoreNumber"},
                                   {u"Ignore HTML", &SpellSettings::ignoreHtml, "ignoreHtml"},
                                   {u"Ignore Url", &SpellSettings::ignoreUrl, "ignoreUrl"},
                                   {u"Ignore All Capital", &SpellSettings::ignoreAllCapital, "ignoreAllCapital"},
                                   {u"Ignore Mixed Case", &SpellSettings::ignoreMixedCase, "ignoreMixedCase"}};

SpellSettings ReadShown() {
  return IniStore::ReadFile(IniPath(kMainIni), [](const IniBuffer* ini) {
    return ReadSpellSettings(ini, AppUserValues(), *CurrentPlatform().system, AppDirectories().install);
  });
}

}  // namespace

SpellingPage::SpellingPage(QWidget* parent) : PreferencesPage(parent), shown_(ReadShown()) {
  setObjectName(QStringLiteral("spellingPage"));
  auto* layout = new QVBoxLayout(this);
  auto report = [this] {
    if (edited) edited();
  };
  for (std::size_t i = 0; i < 5; ++i) {
    options_[i] = new QCheckBox(UiText(ids::kPrefIgnoreNumber + unsigned(i)), this);
    options_[i]->setObjectName(QLatin1String(kOptions[i].name));
    options_[i]->setChecked(shown_.*kOptions[i].member);
    connect(options_[i], &QCheckBox::toggled, this, report);
    layout->addWidget(options_[i]);
  }
  us_ = new QCheckBox(UiText(ids::kPrefSpellUs), this);
  us_->setObjectName(QStringLiteral("spellUs"));
  us_->setChecked(shown_.us);
  uk_ = new QCheckBox(UiText(ids::kPrefSpellUk), this);
  uk_->setObjectName(QStringLiteral("spellUk"));
  uk_->setChecked(shown_.uk);
  for (auto [box, language, name] : {std::tuple{us_, SpellLanguage::Us, "US English "},
                                     std::tuple{uk_, SpellLanguage::Uk, "UK English "}}) {
    layout->addWidget(box);
    connect(box, &QCheckBox::toggled, this, [box, language, name, report](bool on) {
      // Ticked only with its dictionary: a check could not open it.
      if (on && FindSpellDictionary(language, AppDirectories().install).empty()) {
        SpellOpenError error;
        error.message = ids::kSpellDictionaryMissing;
        error.languageName = name;
        error.package = SpellDictionaryPackage(language);
        ShowMessage(ids::kSpellDictionaryMissing, SpellOpenMessage(error), Buttons::Ok, Icon::Warning);
        box->setChecked(false);
        return;
      }
      report();
    });
  }
  layout->addStretch();
}

QString SpellingPage::Title() const { return UiText(ids::kPrefSpellingTitle); }

SpellSettings SpellingPage::Fields() const {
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
  const std::string path = IniPath(kMainIni);
  std::unique_ptr<IniBuffer> ini = IniStore::Open(path);
  bool ok = ini != nullptr;
  for (const OptionKey& k : kOptions)
    if (ok && s.*k.member != shown_.*k.member) ok = IniStore::SetInt(ini.get(), kSection, k.key, s.*k.member ? 1 : 0);
  if (!ok && ini) {
    ShowPreferencesWriteError(path, 0);
    return false;
  }
  if (!SavePreferencesIni(std::move(ini), path)) return false;
  if (s.us != shown_.us || s.uk != shown_.uk) {
    // The languages are per-user values, both kept together.
    UserValues& values = AppUserValues();
    errno = 0;
    std::unique_ptr<IniBuffer> b = values.Open();
    const bool set = b && IniStore::SetInt(b.get(), kSection, u"0", s.us ? 1 : 0) &&
                     IniStore::SetInt(b.get(), kSection, u"1", s.uk ? 1 : 0);
    if (!set || !values.Save(std::move(b))) {
      ShowPreferencesWriteError(values.Path(), errno);
      return false;
    }
  }
  shown_ = s;
  return true;
}

}  // namespace kastrell
