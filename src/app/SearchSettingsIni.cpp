#include "app/SearchSettingsIni.h"

#include "app/ComboHistory.h"
#include "app/IniFiles.h"
#include "app/IniStore.h"

namespace kastrell {

namespace {
constexpr std::u16string_view kOptions = u"Options";
constexpr std::u16string_view kWrapFind = u"Wrap find";
}  // namespace

void ReadSearchSettings(const IniBuffer* mainIni, SearchSettings& settings) {
  settings.wrap = IniStore::GetInt(mainIni, kOptions, kWrapFind, 1) != 0;
}

void LoadSearchSettings() {
  std::unique_ptr<IniBuffer> ini = IniStore::Open(IniPath(kMainIni));
  ReadSearchSettings(ini.get(), AppSearchSettings());
  IniStore::Close(std::move(ini));
  LoadComboboxSettings();
}

bool SetWrapFind(SearchSettings& settings, bool on) {
  settings.wrap = on;
  return SetIniInt(kMainIni, kOptions, kWrapFind, on ? 1 : 0);
}

}  // namespace kastrell
