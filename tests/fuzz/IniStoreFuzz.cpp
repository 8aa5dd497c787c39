// Feeds arbitrary bytes to the INI file reader and runs the buffer operations
// on the result with names taken from the input. Besides not crashing or
// hanging:
//  - what the store writes, it reads back whole: the saved bytes of the
//    buffer decode to the same text with no line lost;
//  - a value that was set is the value read back;
//  - the indexed buffer agrees with the grammar worked on the flat text
//    (tests/app/IniReference.h): the same values and the same text after
//    every operation.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/IniReference.h"
#include "app/IniStore.h"
#include "platform/headless/HeadlessPlatform.h"

using namespace kastrell;

namespace {

// Cuts the next name (up to 8 units) from the text, starting at pos.
std::u16string NextName(const std::u16string& t, std::size_t& pos) {
  if (t.empty()) return u"S";
  std::size_t len = 1 + t[pos % t.size()] % 8;
  std::u16string out;
  for (std::size_t i = 0; i < len; ++i) out += t[(pos + 1 + i) % t.size()];
  pos += len + 1;
  return out;
}

// Whether the bytes of text start the way the reader recognises as UTF-16 LE.
bool ReadsAsUtf16(const std::u16string& t) {
  auto ascii = [&](std::size_t i) { return i >= t.size() || (t[i] > 0 && t[i] < 0x80); };
  return t.empty() || t[0] == kByteOrderMark || (ascii(0) && ascii(1));
}

void CheckReadsBackWhole(const IniBuffer& b) {
  const std::u16string text = b.Text();
  if (!ReadsAsUtf16(text)) return;
  IniReadReport report;
  if (ParseIniBytes(EncodeIniText(text), &report).Text() != text || report.damaged) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static HeadlessPlatform* platform = new HeadlessPlatform();
  (void)platform;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  IniBuffer b = ParseIniBytes(bytes);
  CheckReadsBackWhole(b);
  const std::u16string start = b.Text();
  test::FlatIni flat(start);

  std::size_t pos = 0;
  for (int round = 0; round < 8; ++round) {
    std::u16string section = NextName(start, pos), key = NextName(start, pos), value = NextName(start, pos);
    // Names the store refuses are never looked up; the reference knows no such rule.
    IniBuffer probe;
    const bool validSection = IniStore::SetString(&probe, section, u"k", u"");
    const bool validNames = validSection && IniStore::SetString(&probe, u"S", key, u"");
    if (validNames && IniStore::GetString(&b, section, key) != flat.Get(section, key)) std::abort();
    (void)IniStore::GetInt(&b, section, key, 0);
    unsigned char font[IniStore::kWideFontSize];
    (void)IniStore::GetBinary(&b, section, key, font, sizeof font);
    switch (round % 4) {
      case 0:
      case 1:
        if (IniStore::SetString(&b, section, key, value)) {
          flat.Set(section, key, value);
          if (IniStore::GetString(&b, section, key) != value) std::abort();
        }
        break;
      case 2:
        if (IniStore::DeleteEntry(&b, section, key) != (validNames && flat.Erase(section, key))) std::abort();
        break;
      case 3:
        if (IniStore::DeleteSection(&b, section) != (validSection && flat.EraseSection(section))) std::abort();
        break;
    }
    if (b.Text() != flat.Text()) std::abort();
  }
  CheckReadsBackWhole(b);
  return 0;
}
