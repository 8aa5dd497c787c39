#include "app/GlobalOptions.h"

#include <algorithm>
#include <memory>
#include <string>

#include "app/IniFiles.h"
#include "app/IniStore.h"

namespace kastrell {

namespace {

constexpr std::u16string_view kOptions = u"Options";
constexpr std::u16string_view kToolOption = u"Tool Option";
constexpr std::size_t kMaxDelimiters = 32;

struct Reader {
  const IniBuffer* ini;
  bool Flag(std::u16string_view section, std::u16string_view key, bool def) const {
    return IniStore::GetInt(ini, section, key, def ? 1 : 0) != 0;
  }
  int Int(std::u16string_view section, std::u16string_view key, int def, int lo, int hi) const {
    return std::clamp(IniStore::GetInt(ini, section, key, def), lo, hi);
  }
  std::u16string Text(std::u16string_view section, std::u16string_view key, std::u16string_view def) const {
    return IniStore::GetString(ini, section, key, def).value_or(std::u16string(def));
  }
};

}  // namespace

GlobalOptions ReadGlobalOptions(const IniBuffer* mainIni, const IniBuffer* comboboxIni) {
  GlobalOptions o;
  const Reader r{mainIni};
  o.allowMultipleInstances = r.Flag(kOptions, u"Allow Multiple Instances", true);
  o.blank = r.Flag(kOptions, u"Blank", false);
  o.saveWorkspace = r.Flag(kOptions, u"Save Workspace", false);
  o.restore = r.Flag(kOptions, u"Restore", false);
  o.workspacePath = r.Text(kOptions, u"Workspace Path", u"");
  o.saveDir = r.Flag(kOptions, u"Savedir", false);
  o.maximize = r.Flag(kOptions, u"Maximize", true);
  o.matchCase = r.Flag(kOptions, u"Case", false);
  o.lineSpace = r.Int(kOptions, u"Line Space", 0, 0, 100);
  o.delimiters = r.Text(kOptions, u"Delimiters", o.delimiters);
  if (o.delimiters.size() > kMaxDelimiters) o.delimiters.resize(kMaxDelimiters);
  o.closeBracket = r.Flag(kOptions, u"Close bracket", false);
  o.lowerTag = r.Flag(kOptions, u"Lower Tag", false);
  o.xhtml = r.Flag(kOptions, u"XHTML", false);
  o.external = r.Flag(kOptions, u"External", false);
  o.altHome = r.Flag(kOptions, u"Alt Home", false);
  o.lockInsert = r.Flag(kOptions, u"Lock Insert", false);
  o.virtualSpace = r.Flag(kOptions, u"Virtual Space", false);
  o.invisibles = r.Flag(kOptions, u"Invisibles", false);
  o.lineBreaks = r.Flag(kOptions, u"Line Breaks", false);
  o.urlHilite = r.Flag(kOptions, u"URL Hilite", true);
  o.matchingBrace = r.Flag(kOptions, u"Matching Brace", false);
  o.indicator = r.Flag(kOptions, u"Indicator", true);
  o.ruler = r.Flag(kOptions, u"Ruler", true);
  o.lineNumber = r.Flag(kOptions, u"Line Number", true);
  o.folding = r.Flag(kOptions, u"Folding", false);
  o.dragDrop = r.Flag(kOptions, u"DragDrop", true);
  o.lockFiles = r.Flag(kOptions, u"Lock Files", false);
  o.driveNames = r.Flag(kOptions, u"Drive Names", false);
  o.width = r.Int(kOptions, u"Width", 0, 0, 1 << 20);
  o.wrapFind = r.Flag(kOptions, u"Wrap find", true);
  o.subfolder = r.Flag(kOptions, u"Subfolder", false);
  o.sortFunction = r.Flag(kOptions, u"Sort Function", false);
  o.fontFunction = r.Flag(kOptions, u"Font Function", false);
  o.outputTab = r.Int(kOptions, u"Tab", 4, 1, 64);
  o.dateFormat = r.Text(kOptions, u"Date", u"");
  o.dateLongFormat = r.Text(kOptions, u"Date Long", u"");
  o.timeFormat = r.Text(kOptions, u"Time", u"");
  o.timeLongFormat = r.Text(kOptions, u"Time Long", u"");
  o.doubleColumn = r.Flag(kToolOption, u"Double-column", false);
  o.htmlToolbarWrap = r.Flag(kToolOption, u"Wrap", false);
  o.statusClick = r.Flag(kToolOption, u"Status Click", false);
  o.tempFile = r.Flag(kToolOption, u"Temp File", false);
  o.theme = r.Flag(kToolOption, u"Theme", true);
  o.topSelector = r.Flag(kToolOption, u"Top Selector", false);
  o.rightCliptext = r.Flag(kToolOption, u"Right Cliptext", false);
  o.noMru = r.Flag(u"Files", u"No MRU", false);
  o.drawMargin = r.Flag(u"Printing", u"Draw Margin", false);
  o.ignoreColor = r.Flag(u"Printing", u"Ignore Color", false);
  o.printWrap = r.Flag(u"Printing", u"Print Wrap", false);
  o.separator = r.Flag(u"Printing", u"Separator", true);
  for (std::size_t i = 0; i < o.recordingNames.size(); ++i) {
    const std::u16string key(1, char16_t(u'0' + i));
    o.recordingNames[i] = r.Text(u"Keystroke Recordings", key, u"");
  }
  const Reader c{comboboxIni};
  o.comboboxHistory = c.Int(u"Combobox", u"Combobox History", 20, 0, 100);
  o.comboboxAutoCompletion = c.Flag(u"Combobox", u"Auto Completion", true);
  return o;
}

GlobalOptions ReadGlobalOptions() {
  std::unique_ptr<IniBuffer> main = IniStore::Open(IniPath(kMainIni));
  std::unique_ptr<IniBuffer> combo = IniStore::Open(IniPath(kComboboxIni));
  GlobalOptions o = ReadGlobalOptions(main.get(), combo.get());
  IniStore::Close(std::move(combo));
  IniStore::Close(std::move(main));
  return o;
}

GlobalOptions& AppOptions() {
  static GlobalOptions options;
  return options;
}

bool WriteOption(std::u16string_view key, int value) { return SetIniInt(kMainIni, kOptions, key, value); }

bool WriteOptionText(std::u16string_view key, std::u16string_view value) {
  return SetIniString(kMainIni, kOptions, key, value);
}

}  // namespace kastrell
