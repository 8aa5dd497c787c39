/*
 * Maps catalogue indexes to command ids and back, and builds the default layouts of the three
 * toolbars from command lists. Layouts are stored in each toolbar's "Buttons\n" section as a count
 * plus a blob of 32-bit little-endian entries. Labels, tooltips and drag payloads are derived from
 * each command's string, which holds a prompt, an optional line break, and then a label.
 * ToolbarPageModel edits working copies of the layouts for the options page. Each function here
 * that inserts an entry checks it with InCatalogue first.
 */
#include "app/ToolbarLayout.h"

#include <algorithm>
#include <charconv>

#include "app/Commands.h"
#include "app/IniStore.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "platform/Utf.h"

namespace kastrell {

namespace {

// The command of each catalogue button, by index.
constexpr std::uint16_t kCatalogue[kButtonCount] = {
    33146, 57601, 57603, 12798, 57607, 57609, 12800, 57635, 57634, 57637,  // 0
    57632, 57643, 57644, 57636, 12793, 57641, 12794, 12795, 12804, 12783,  // 10
    57664, 57669, 57665, 12779, 12780, 12781, 12782, 12900, 12778, 12810,  // 20
    12814, 12803, 33038, 32844, 32834, 32835, 32836, 32847, 32843, 32849,  // 30
    32848, 32837, 32850, 32853, 32852, 32855, 32856, 32857, 32858, 32860,  // 40
    32861, 32865, 32862, 32864, 32866, 32868, 32869, 32870, 32872, 32873,  // 50
    32874, 12813, 32877, 32832, 32818, 32918, 32919, 32923, 32979, 32978,  // 60
    11479, 11480, 11481, 11482, 11483, 11484, 11485, 11486, 11487, 11488,  // 70: templates 1-10
    11459, 11460, 11461, 11462, 11463, 11464, 11465, 11466, 11467, 11468,  // 80: user tools 1-10
    33139, 32820, 32891, 57652, 57651, 57650, 57602, 57600, 33078, 12774,  // 90
    12775, 32924, 32925, 33155, 32907, 32908, 32909, 32911, 33183, 33184,  // 100
    33185, 33171, 33231, 33228, 33204, 57608, 33261, 33128, 57604, 33241,  // 110
    33260, 33168, 33084, 33277, 12797, 33039, 33080, 33346, 33059, 33350,  // 120
    33247, 33085, 33355, 33356, 33341, 33340, 33335, 33334, 33093, 33094,  // 130
    33375, 33344, 33154, 33207,                                            // 140
};

// Only membership matters: IsDropDownCommand does a linear search, so the order is free.
constexpr std::uint16_t kDropDownCommands[] = {33146, 12814, 32847, 32857, 32860, 32864,
                                               32874, 32877, 32919, 32923, 33139, 33183};

// The default layouts as commands, 0 for a separator.
constexpr std::uint16_t kStandardDefault[] = {
    33146, 57601, 57603, 12798, 0, 57609, 57607, 12800, 32844, 0, 57635, 57634, 57637, 57632, 0, 57643, 57644, 0,
    57636, 57641, 32832, 32818, 0, 33139, 12794, 12795, 12804, 12783, 0, 32858, 33231, 12803, 32978, 0, 57669};
// Encoded like the standard default: command ids, and 0 for a separator. DefaultToolbarLayout
// turns them into catalogue indexes.
constexpr std::uint16_t kHtmlDefault[] = {
    12778, 0, 32834, 32835, 32836, 32918, 32864, 0, 32843, 32849, 32848, 32847, 0, 32862, 32861, 32865, 32866,
    32860, 0, 32857, 32837, 32855, 32856, 32919, 0, 32869, 32870, 32923, 0, 32873, 32874, 0, 32872, 32868};
constexpr std::uint16_t kUserDefault[] = {
    11479, 11480, 11481, 11482, 11483, 0, 11484, 11485, 11486, 11487, 11488, 0, 33183, 0,
    11459, 11460, 11461, 11462, 11463, 0, 11464, 11465, 11466, 11467, 11468};

// The category lists hold catalogue indexes, not commands; CategoryItems offers them in this
// order, after a separator.
constexpr std::uint8_t kFileButtons[] = {0, 97, 33, 92, 1, 96, 124, 123, 2, 3, 118, 4, 115, 5, 111, 116, 109, 110, 22};
constexpr std::uint8_t kEditButtons[] = {11, 12, 7, 8, 9, 10, 99, 100, 119, 120, 143};
constexpr std::uint8_t kViewButtons[] = {18, 90, 98, 121, 140, 134, 135, 136, 137, 48, 31, 32, 112, 69, 28, 127};
constexpr std::uint8_t kSearchButtons[] = {13, 14, 91, 138, 139, 15, 63, 64, 113, 104, 105, 106, 107};
constexpr std::uint8_t kOtherButtons[] = {17, 16, 114, 128, 131, 122, 19, 6, 101, 102, 117,
                                          142, 103, 93, 94, 95, 20, 125, 126, 130, 141};
constexpr std::uint8_t kHtmlButtons[] = {34, 35, 36, 65, 53, 38, 39, 40, 37, 52, 50, 51, 54, 49, 47, 41,
                                         45, 46, 66, 42, 43, 44, 56, 57, 67, 59, 60, 58, 55, 129, 132, 133};
constexpr std::uint8_t kUserButtons[] = {70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 108,
                                         80, 81, 82, 83, 84, 85, 86, 87, 88, 89};

const ToolbarCategory kCategories[] = {
    {ids::kToolbarCategoryFile, kFileButtons},     {ids::kToolbarCategoryEdit, kEditButtons},
    {ids::kToolbarCategoryView, kViewButtons},     {ids::kToolbarCategorySearch, kSearchButtons},
    {ids::kToolbarCategoryOther, kOtherButtons},   {ids::kToolbarCategoryHtml, kHtmlButtons},
    {ids::kToolbarCategoryUser, kUserButtons},
};

// Indexed by toolbar number, in the same order as kToolbarNames below.
constexpr std::uint16_t kToolbarIds[kToolbarCount] = {59392, 59400, 59402};
constexpr std::uint32_t kToolbarNames[kToolbarCount] = {ids::kToolbarStandard, ids::kToolbarHtml, ids::kToolbarUser};

// Accepts any value from kSeparatorEntry up to kButtonCount - 1.
bool InCatalogue(std::int64_t entry) { return entry >= kSeparatorEntry && entry < kButtonCount; }

// One decimal digit is appended, so toolbar 1 gives "Buttons\1"; this only holds for toolbars 0 to
// 9.
std::u16string SectionOf(int toolbar) { return u"Buttons\\" + std::u16string(1, char16_t(u'0' + toolbar)); }

// A missing or out-of-range Count, or a blob whose size is not exactly Count * 4 bytes, gives the
// default layout. For example, Count 2 needs an 8-byte blob.
ToolbarLayout ReadLayout(const IniBuffer* ini, int toolbar) {
  const std::u16string section = SectionOf(toolbar);
  const std::int64_t count = IniStore::GetInt(ini, section, u"Count", -1);
  if (count < 0 || count > kMaxStoredButtons) return DefaultToolbarLayout(toolbar);
  const std::optional<std::string> bytes = IniStore::GetBlob(ini, section, u"Button");
  if (!bytes || std::int64_t(bytes->size()) != count * 4) return DefaultToolbarLayout(toolbar);
  ToolbarLayout layout;
  for (std::size_t i = 0; i + 4 <= bytes->size(); i += 4) {
    std::uint32_t u = 0;
    // Little-endian: bytes 05 00 00 00 give entry 5. The sign comes from the cast to int32 below.
    for (std::size_t b = 0; b < 4; ++b) u |= std::uint32_t(static_cast<unsigned char>((*bytes)[i + b])) << (8 * b);
    const auto entry = static_cast<std::int32_t>(u);
    // Entries outside the catalogue are dropped silently, so the layout can end up shorter than
    // Count.
    if (InCatalogue(entry)) layout.push_back(entry);
  }
  return layout;
}

// The text of a string after its first line break, or nullopt without one.
std::optional<std::string_view> LabelPart(std::string_view s) {
  const std::size_t br = s.find('\n');
  if (br == std::string_view::npos) return std::nullopt;
  return s.substr(br + 1);
}

std::string_view StringOfCommand(CommandId id) {
  const CommandInfo* c = FindCommand(id);
  // Uses the command's own text id when the command is found and has a non-zero one; otherwise the
  // raw command id itself is loaded as a string id.
  return LoadString(c && c->textId ? c->textId : unsigned(RawId(id)));
}

// At most `limit` code points of a UTF-8 text.
std::string CutToCharacters(std::string s, std::size_t limit) {
  // Counts only lead bytes, skipping 10xxxxxx continuation bytes. With limit 2 and "aéb" (bytes a,
  // C3, A9, b), the third lead byte, at index 3, cuts the text to "aé".
  std::size_t chars = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
    if (chars++ == limit) {
      s.resize(i);
      break;
    }
  }
  return s;
}

}  // namespace

CommandId ButtonCommand(int index) {
  // Any index outside the catalogue, including the separator entry, gives an empty CommandId.
  return index >= 0 && index < kButtonCount ? CommandId(kCatalogue[index]) : CommandId{};
}

std::optional<int> ButtonOfCommand(CommandId id) {
  // A command id that appears twice in the catalogue maps to its first index.
  const auto* it = std::find(std::begin(kCatalogue), std::end(kCatalogue), std::uint16_t(RawId(id)));
  if (it == std::end(kCatalogue)) return std::nullopt;
  return int(it - std::begin(kCatalogue));
}

bool IsDropDownCommand(CommandId id) {
  return std::find(std::begin(kDropDownCommands), std::end(kDropDownCommands), std::uint16_t(RawId(id))) !=
         std::end(kDropDownCommands);
}

CommandId ToolbarId(int toolbar) {
  return toolbar >= 0 && toolbar < kToolbarCount ? CommandId(kToolbarIds[toolbar]) : CommandId{};
}

std::uint32_t ToolbarNameId(int toolbar) {
  return toolbar >= 0 && toolbar < kToolbarCount ? kToolbarNames[toolbar] : 0;
}

ToolbarLayout DefaultToolbarLayout(int toolbar) {
  std::span<const std::uint16_t> commands;
  switch (toolbar) {
    case kStandardToolbar: commands = kStandardDefault; break;
    case kHtmlToolbar: commands = kHtmlDefault; break;
    case kUserToolbar: commands = kUserDefault; break;
    default: return {};
  }
  ToolbarLayout layout;
  // A separator (0) becomes kSeparatorEntry; a command missing from the catalogue would become
  // button 0 because of value_or(0).
  for (std::uint16_t c : commands) layout.push_back(c ? ButtonOfCommand(CommandId(c)).value_or(0) : kSeparatorEntry);
  return layout;
}

ToolbarLayouts DefaultToolbarLayouts() {
  return {DefaultToolbarLayout(kStandardToolbar), DefaultToolbarLayout(kHtmlToolbar),
          DefaultToolbarLayout(kUserToolbar)};
}

std::span<const ToolbarCategory> ToolbarCategories() { return kCategories; }

ToolbarLayout CategoryItems(int category) {
  // The list always starts with a separator; an out-of-range category gives just that separator.
  ToolbarLayout items{kSeparatorEntry};
  if (category >= 0 && category < int(std::size(kCategories)))
    for (std::uint8_t b : kCategories[category].buttons) items.push_back(b);
  return items;
}

ToolbarLayouts ReadToolbarLayouts(const IniBuffer* ini) {
  return {ReadLayout(ini, kStandardToolbar), ReadLayout(ini, kHtmlToolbar), ReadLayout(ini, kUserToolbar)};
}

bool WriteToolbarLayouts(IniBuffer* ini, const ToolbarLayouts& layouts) {
  bool ok = true;
  for (int i = 0; i < kToolbarCount; ++i) {
    const ToolbarLayout& layout = layouts[std::size_t(i)];
    std::string bytes;
    for (int entry : layout)
      for (int b = 0; b < 4; ++b) bytes.push_back(char(std::uint32_t(entry) >> (8 * b) & 0xFF));
    const std::u16string section = SectionOf(i);
    // The call is written first so that every SetInt and SetBlob still runs after an earlier
    // failure; ok only records that a failure happened.
    ok = IniStore::SetInt(ini, section, u"Count", int(layout.size())) && ok;
    ok = IniStore::SetBlob(ini, section, u"Button", bytes) && ok;
  }
  return ok;
}

ToolbarLayouts& AppToolbarLayouts() {
  // Filled with the defaults on first use and replaced wholesale by LoadToolbarLayouts.
  static ToolbarLayouts layouts = DefaultToolbarLayouts();
  return layouts;
}

void LoadToolbarLayouts(const IniBuffer* ini) { AppToolbarLayouts() = ReadToolbarLayouts(ini); }

std::string CommandLabel(CommandId id) {
  // Without a line break in the command's string, the label falls back to the cleaned-up prompt.
  if (std::optional<std::string_view> label = LabelPart(StringOfCommand(id))) return std::string(*label);
  return CommandPrompt(id);
}

std::string CommandPrompt(CommandId id) {
  // "保存(&S)..." or "&Save..." becomes "保存" or "Save".
  const std::string_view s = StringOfCommand(id);
  // Only the text before the first line break is used, and only the first "(&...)" group is
  // removed; any '&' left is dropped, and then trailing dots and spaces are stripped.
  std::string text(s.substr(0, s.find('\n')));
  if (const std::size_t open = text.find("(&"); open != std::string::npos && text.find(')', open) != std::string::npos)
    text.erase(open, text.find(')', open) - open + 1);
  std::erase(text, '&');
  while (text.ends_with('.')) text.pop_back();
  while (text.ends_with(' ')) text.pop_back();
  return text;
}

std::string ButtonLabel(int index) {
  if (index == kSeparatorEntry) return std::string(LoadString(ids::kToolbarSeparator));
  // The ten template and ten tool buttons share their first one's name.
  const unsigned n = unsigned(RawId(ButtonCommand(index)));
  // The range spans ten ids from each first id. For an id at first + 3, the label is the first
  // id's label followed by " 4".
  for (unsigned first : {kFirstTemplateTip, kFirstToolTip})
    if (n >= first && n < first + 10) return CommandLabel(CommandId(first)) + " " + std::to_string(n - first + 1);
  return CommandLabel(ButtonCommand(index));
}

std::string ButtonTooltip(CommandId id, const TooltipSources& sources) {
  const unsigned n = unsigned(RawId(id));
  std::string tip;
  if (n >= kFirstTemplateTip && n <= kLastTemplateTip) {
    // The name is looked up by zero-based offset from the first id; a missing callback or a
    // nullopt answer falls back to the label of the first id, without a number.
    std::optional<std::string> name = sources.templateName ? sources.templateName(int(n - kFirstTemplateTip)) : std::nullopt;
    tip = name ? *name : CommandLabel(CommandId(kFirstTemplateTip));
  } else if (n >= kFirstToolTip && n <= kLastToolTip) {
    std::optional<std::string> name = sources.toolName ? sources.toolName(int(n - kFirstToolTip)) : std::nullopt;
    tip = name ? *name : CommandLabel(CommandId(kFirstToolTip));
  } else {
    tip = CommandLabel(id);
  }
  if (sources.keyName)
    if (const std::string key = sources.keyName(id); !key.empty()) tip += " (" + key + ")";
  return CutToCharacters(std::move(tip), kMaxTooltipChars);
}

// The label, a line break, the index in decimal, and a terminating NUL character;
// ParseButtonPayload reads the index back.
std::u16string ButtonPayload(int index) {
  std::u16string payload = Utf8ToUtf16(ButtonLabel(index));
  payload += u'\n';
  const std::string digits = std::to_string(index);
  payload.append(digits.begin(), digits.end());
  payload += u'\0';
  return payload;
}

std::optional<int> ParseButtonPayload(std::u16string_view payload) {
  // rfind, so a label that contains a line break still parses by its last one.
  const std::size_t br = payload.rfind(u'\n');
  if (br == std::u16string_view::npos) return std::nullopt;
  std::u16string_view number = payload.substr(br + 1);
  if (const std::size_t end = number.find(u'\0'); end != std::u16string_view::npos) number = number.substr(0, end);
  // At most four characters are accepted. A minus sign is let through anywhere; from_chars must
  // then consume every character, and InCatalogue decides whether the number is a separator or a
  // button.
  if (number.empty() || number.size() > 4) return std::nullopt;
  std::string digits;
  for (char16_t c : number) {
    if (c != u'-' && (c < u'0' || c > u'9')) return std::nullopt;
    digits.push_back(char(c));
  }
  int index = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
  if (error != std::errc() || end != digits.data() + digits.size() || !InCatalogue(index)) return std::nullopt;
  return index;
}

// ---------------------------------------------------------------- the page's working copies

void ToolbarPageModel::ChooseToolbar(int toolbar) {
  // A toolbar number out of range is ignored, and the current choice stays.
  if (toolbar >= 0 && toolbar < kToolbarCount) toolbar_ = toolbar;
}

int ToolbarPageModel::Add(int button, int selected) {
  if (!InCatalogue(button)) return selected;
  ToolbarLayout& layout = Edited();
  // Inserts before the selected row; with no valid selection, the button goes at the end. Returns
  // the row where it landed.
  const int at = selected >= 0 && selected < int(layout.size()) ? selected : int(layout.size());
  layout.insert(layout.begin() + at, button);
  return at;
}

int ToolbarPageModel::Remove(int selected) {
  if (selected < 0 || selected >= int(Shown().size())) return selected;
  ToolbarLayout& layout = Edited();
  layout.erase(layout.begin() + selected);
  // The row after the removed one becomes selected, or the new last row; removing the only row
  // returns -1.
  return std::min(selected, int(layout.size()) - 1);
}

int ToolbarPageModel::MoveUp(int selected) {
  // The first row cannot move up; the selection follows the moved row.
  if (selected <= 0 || selected >= int(Shown().size())) return selected;
  ToolbarLayout& layout = Edited();
  std::swap(layout[std::size_t(selected)], layout[std::size_t(selected - 1)]);
  return selected - 1;
}

int ToolbarPageModel::MoveDown(int selected) {
  if (selected < 0 || selected + 1 >= int(Shown().size())) return selected;
  ToolbarLayout& layout = Edited();
  std::swap(layout[std::size_t(selected)], layout[std::size_t(selected + 1)]);
  return selected + 1;
}

void ToolbarPageModel::Reset() {
  // All three working copies go back to the defaults at once, not only the chosen toolbar.
  copies_ = DefaultToolbarLayouts();
  changed_ = true;
}

int ToolbarPageModel::DropRow(int rowUnderCursor) const {
  const int count = int(Shown().size());
  if (count == 0) return 0;
  // Clamps the cursor row into the list; with an empty list the drop goes to row 0.
  return std::clamp(rowUnderCursor, 0, count - 1);
}

int ToolbarPageModel::DropCopy(int button, int row) {
  if (!InCatalogue(button)) return -1;
  ToolbarLayout& layout = Edited();
  // row may equal the layout size, which appends at the end.
  const int at = std::clamp(row, 0, int(layout.size()));
  layout.insert(layout.begin() + at, button);
  return at;
}

int ToolbarPageModel::DropMove(int from, int row) {
  const int count = int(Shown().size());
  if (from < 0 || from >= count) return -1;
  const int at = std::clamp(row, 0, count);
  // The row is a gap position: insertion happens first, then the old copy is erased. From
  // [A,B,C,D], moving from 1 to row 3 inserts B to give [A,B,C,B,D], erases index 1 to give
  // [A,C,B,D], and returns 2. Moving from 3 to row 0 erases index 4 and returns 0.
  if (at == from) return from;
  ToolbarLayout& layout = Edited();
  const int button = layout[std::size_t(from)];
  layout.insert(layout.begin() + at, button);
  const int old = at < from ? from + 1 : from;
  layout.erase(layout.begin() + old);
  return at < from ? at : at - 1;
}

}  // namespace kastrell
