/*
 * Reads and writes the settings-file record of one document and names the numbered sections that
 * lists of such records use. ReadDocumentRecord and WriteDocumentRecord are the two ends of one
 * format: marked lines travel as a blob of 4-byte little-endian line numbers beside a count, and
 * both sides drop lines that are not positive. DocumentState turns an open document's zero-based
 * marks into the 1-based record form, and MarkLines turns them back.
 */
#include "app/DocumentRecords.h"

#include <algorithm>
#include <climits>

#include "app/IniStore.h"
#include "platform/Utf.h"
#include "text/CMyEditDoc.h"
#include "text/TextBuffer.h"

namespace kastrell {

namespace {

// Encodings read above this, or below zero, become 0.
constexpr std::int32_t kMaxCodePage = 65535;
// "Marker=", eight hex digits a mark and the "FF" terminator.
static_assert(7 + 8 * kMaxStoredMarks + 2 <= kMaxLineUnits);

}  // namespace

// For example, base "Workspace" and n 3 give "Workspace\3".
std::u16string NumberedSection(std::u16string_view base, std::int32_t n) {
  std::u16string s(base);
  s += u'\\';
  for (char c : std::to_string(n)) s += char16_t(c);
  return s;
}

// The loop stops at the first number whose section DeleteSection does not report as removed, so a
// gap in the numbering ends the sweep; a negative first starts at 0.
void DeleteNumberedSectionsFrom(IniBuffer* ini, std::u16string_view base, std::int32_t first) {
  for (std::int32_t n = std::max(first, 0); n < INT32_MAX && IniStore::DeleteSection(ini, NumberedSection(base, n));
       ++n) {
  }
}

// True only when decoding to UTF-16 and encoding back yields the same bytes.
bool StorablePath(std::string_view path) { return !path.empty() && Utf16ToUtf8(Utf8ToUtf16(path)) == path; }

std::optional<RememberedState> ReadDocumentRecord(const IniBuffer* ini, std::u16string_view section) {
  std::optional<std::u16string> file = IniStore::GetString(ini, section, u"File");
  if (!file) return std::nullopt;
  RememberedState r;
  r.path = Utf16ToUtf8(*file);
  r.caret.line = std::max(IniStore::GetInt(ini, section, u"Line", 0), 0);
  r.caret.column = std::max(IniStore::GetInt(ini, section, u"Index", 0), 0);
  const int count = IniStore::GetInt(ini, section, u"Marker Count", 0);
  if (count > 0) {
    std::optional<std::string> bytes = IniStore::GetBlob(ini, section, u"Marker");
    // A blob whose length disagrees with the count is dropped whole; for example, count 2 needs
    // exactly 8 bytes.
    if (bytes && bytes->size() == std::size_t(count) * 4) {
      r.markedLines.reserve(std::size_t(count));
      for (int i = 0; i < count; ++i) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes->data()) + 4 * i;
        const auto line = static_cast<std::int32_t>(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                                                    std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24);
        if (line > 0) r.markedLines.push_back(line);
      }
    }
  }
  const int converter = IniStore::GetInt(ini, section, u"Converter", 0);
  r.encoding = converter >= 0 && converter <= kMaxCodePage ? converter : 0;
  return r;
}

bool WriteDocumentRecord(IniBuffer* ini, std::u16string_view section, const RememberedState& r) {
  bool ok = IniStore::SetString(ini, section, u"File", Utf8ToUtf16(r.path));
  // Each call comes before "&& ok", so every key is still written after an earlier one fails.
  ok = IniStore::SetInt(ini, section, u"Line", std::max(r.caret.line, 0)) && ok;
  ok = IniStore::SetInt(ini, section, u"Index", std::max(r.caret.column, 0)) && ok;
  std::string bytes;
  bytes.reserve(r.markedLines.size() * 4);
  for (std::int32_t line : r.markedLines) {
    if (line <= 0) continue;
    if (bytes.size() == 4 * kMaxStoredMarks) break;
    const auto u = static_cast<std::uint32_t>(line);
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((u >> (8 * i)) & 0xFF);
  }
  ok = IniStore::SetInt(ini, section, u"Marker Count", int(bytes.size() / 4)) && ok;
  if (!bytes.empty()) ok = IniStore::SetBlob(ini, section, u"Marker", bytes) && ok;
  ok = IniStore::SetInt(ini, section, u"Converter", r.encoding) && ok;
  return ok;
}

RememberedState DocumentState(const CMyEditDoc& doc, TextPos caret) {
  RememberedState r;
  r.path = doc.PathName();
  r.caret = caret;
  for (std::int32_t line : doc.MarkedLines()) r.markedLines.push_back(line + 1);
  r.encoding = doc.encoding;
  return r;
}

void MarkLines(TextBuffer& text, const std::vector<std::int32_t>& oneBasedLines) {
  for (std::int32_t line : oneBasedLines)
    if (line > 0) text.SetMark(line - 1, true);
}

}  // namespace kastrell
