/*
 * Reads and writes the user's list of converter code pages in a settings buffer, parses a
 * "NUMBER<TAB>NAME" code-page name file, and builds the encoding list a chooser shows. The
 * converter list is kept as "Count" under "Converters" plus one numbered section per entry.
 * FillEncodingList puts fixed entries before the converters and selects the current encoding.
 * ConverterConfiguration pairs the platform's available pages, labelled from the parsed names,
 * with the configured converters; both lists stay sorted by LabelLess while pages are added and
 * removed.
 */
#include "app/CodePageList.h"

#include <algorithm>

#include "app/IniStore.h"
#include "platform/CodePages.h"
#include "platform/FileSystem.h"
#include "platform/Platform.h"
#include "platform/Utf.h"

namespace kastrell {

namespace {

constexpr std::u16string_view kConverters = u"Converters";
// Bounds both the accepted code-page numbers (1 .. 65535) and the "Count" that ReadConverters
// reads.
constexpr std::int32_t kMaxCodePage = 65535;

// Entry i lives in section "Converters\" plus its decimal index, e.g. i = 3 gives "Converters\3".
std::u16string EntrySection(std::size_t i) {
  return std::u16string(kConverters) + u"\\" + Utf8ToUtf16(std::to_string(i));
}

bool ValidCodePage(long long n) { return n >= 1 && n <= kMaxCodePage; }

}  // namespace

// Reading stops at the first entry whose "Code" is missing or outside 1 .. 65535, since the
// default 0 fails ValidCodePage. A repeated code keeps only its first entry. Example: codes 932,
// 932, 0, 1250 give just 932.
std::vector<ConverterEntry> ReadConverters(const IniBuffer* ini) {
  int count = std::clamp(IniStore::GetInt(ini, kConverters, u"Count", 0), 0, int(kMaxCodePage));
  std::vector<ConverterEntry> out;
  std::vector<bool> listed(kMaxCodePage + 1);  // so that a long list costs no search per entry
  for (int i = 0; i < count; ++i) {
    std::u16string section = EntrySection(std::size_t(i));
    int code = IniStore::GetInt(ini, section, u"Code", 0);
    if (!ValidCodePage(code)) break;
    if (listed[std::size_t(code)]) continue;
    listed[std::size_t(code)] = true;
    // A missing "Text" gives an empty label.
    std::u16string text = IniStore::GetString(ini, section, u"Text", u"").value_or(u"");
    out.push_back({Utf16ToUtf8(text), code});
  }
  return out;
}

// Writes "Count" and then each entry's section, returning false when any single write failed.
bool WriteConverters(IniBuffer* ini, const std::vector<ConverterEntry>& entries) {
  bool ok = IniStore::SetInt(ini, kConverters, u"Count", int(entries.size()));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::u16string section = EntrySection(i);
    // The call comes before "&& ok", so every write is still tried after an earlier one failed.
    ok = IniStore::SetString(ini, section, u"Text", Utf8ToUtf16(entries[i].text)) && ok;
    ok = IniStore::SetInt(ini, section, u"Code", entries[i].code) && ok;
  }
  return ok;
}

// Splits at '\n' and drops one trailing '\r'. A line is skipped when the text before its first tab
// is not 1 to 5 digits or lies outside 1 .. 65535. Examples: "1250\tCentral" gives {1250,
// "Central"}, "437" gives {437, ""}, and "70000\tX" is skipped.
std::vector<CodePageName> ParseCodePageNames(std::string_view bytes) {
  std::vector<CodePageName> out;
  while (!bytes.empty()) {
    std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    // The last line, which has no '\n', empties the view, so the loop ends.
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t tab = line.find('\t');
    std::string_view number = line.substr(0, tab);
    // At most five digits keeps std::stoll far inside its range, so it cannot throw.
    if (number.empty() || number.size() > 5 ||
        !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    long long n = std::stoll(std::string(number));
    if (!ValidCodePage(n)) continue;
    std::string name;
    if (tab != std::string_view::npos) {
      for (unsigned char c : line.substr(tab + 1)) {  // one character per byte (Latin-1)
        // A control character would break the settings line the label is
        // written to (one CR made the whole write fail).
        if (c < 0x20 || c == 0x7F) continue;
        if (c < 0x80) {
          name += char(c);
        } else {
          // Each Latin-1 byte from 0x80 to 0xFF becomes two UTF-8 bytes, e.g. 0xE9 becomes 0xC3
          // 0xA9.
          name += char(0xC0 | (c >> 6));
          name += char(0x80 | (c & 0x3F));
        }
      }
    }
    out.push_back({std::int32_t(n), std::move(name)});
  }
  return out;
}

// installDir is joined to the file name as it is, so it must end with a separator. A Stat or read
// error, a file that is not regular, or one over 1 MiB all give an empty list.
std::vector<CodePageName> ReadCodePageNames(const std::string& installDir) {
  // Only a regular file of sensible size: a FIFO or a device in its place
  // would block or never end.
  constexpr std::uint64_t kMaxBytes = 1 << 20;
  const std::string path = installDir + "codepage.txt";
  FileSystem& files = *CurrentPlatform().files;
  FileInfo info;
  if (files.Stat(path, info) || info.kind != FileKind::Regular || info.size > kMaxBytes) return {};
  std::string bytes;
  if (ReadWholeFile(files, path, bytes)) return {};
  return ParseCodePageNames(bytes);
}

// Items come in this order: ANSI (0), 1200, 1201, then 65001 when the platform has it, then 1252
// only when the ANSI page is not already 1252, then the converters. `selected` becomes the first
// item with the current code; when a converter repeats a fixed code, the fixed item wins.
EncodingList FillEncodingList(const std::vector<ConverterEntry>& converters, std::int32_t currentEncoding) {
  CodePages& pages = *CurrentPlatform().codePages;
  EncodingList list;
  list.items = {{"ANSI", 0}, {"Unicode", 1200}, {"Unicode big endian", 1201}};
  if (pages.IsValidCodePage(65001)) list.items.push_back({"UTF-8", 65001});
  if (pages.AnsiCodePage() != 1252) list.items.push_back({"Western European (Windows)", 1252});
  for (const ConverterEntry& e : converters) list.items.push_back({e.text, e.code});
  for (std::size_t i = 0; i < list.items.size(); ++i) {
    if (list.items[i].code == currentEncoding) {
      list.selected = i;
      break;
    }
  }
  return list;
}

EncodingList FillEncodingList(const IniBuffer* ini, std::int32_t currentEncoding) {
  return FillEncodingList(ReadConverters(ini), currentEncoding);
}

// Code 0 stands for ANSI and is resolved to the platform's ANSI page only when the choice is
// taken.
std::int32_t ChooserResult(std::int32_t itemCode) {
  return itemCode == 0 ? CurrentPlatform().codePages->AnsiCodePage() : itemCode;
}

// Compares ASCII-lowercased bytes as unsigned, so a shorter prefix sorts first. Labels that are
// equal ignoring case fall back to a plain comparison, so "ABC" sorts before "abc" and the order
// stays strict.
bool LabelLess(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    char x = lower(a[i]), y = lower(b[i]);
    if (x != y) return (unsigned char)x < (unsigned char)y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

namespace {
// A stable sort keeps entries with identical labels in their input order.
void SortByLabel(std::vector<ConverterEntry>& v) {
  std::stable_sort(v.begin(), v.end(),
                   [](const ConverterEntry& a, const ConverterEntry& b) { return LabelLess(a.text, b.text); });
}
}  // namespace

// Each available page is labelled "NAME NUMBER" when the first matching name is non-empty,
// otherwise the number alone; e.g. 1250 with the name "Central European" gives "Central European
// 1250".
ConverterConfiguration::ConverterConfiguration(const std::vector<ConverterEntry>& converters,
                                               const std::vector<CodePageName>& names)
    : converters_(converters) {
  for (int page : CurrentPlatform().codePages->AvailableCodePages()) {
    std::string label = std::to_string(page);
    auto named = std::find_if(names.begin(), names.end(), [&](const CodePageName& n) { return n.number == page; });
    if (named != names.end() && !named->name.empty()) label = named->name + " " + label;
    system_.push_back({label, page});
  }
  SortByLabel(system_);
  SortByLabel(converters_);
}

// An empty or out-of-range index does nothing. A converter with the same code is replaced by the
// system entry and its label, and then the list is sorted again.
void ConverterConfiguration::Add(std::optional<std::size_t> index) {
  if (!index || *index >= system_.size()) return;
  const ConverterEntry& page = system_[*index];
  std::erase_if(converters_, [&](const ConverterEntry& e) { return e.code == page.code; });
  converters_.push_back(page);
  SortByLabel(converters_);
}

// Returns the index of the entry that now takes the removed one's place, so a selection can stay
// there. Of three entries, removing 1 gives 1 and removing 2 gives nothing.
std::optional<std::size_t> ConverterConfiguration::Remove(std::size_t index) {
  if (index >= converters_.size()) return std::nullopt;
  converters_.erase(converters_.begin() + std::ptrdiff_t(index));
  if (index < converters_.size()) return index;
  return std::nullopt;
}

}  // namespace kastrell
