// Round trips of the settings serialisers: a file read and written again
// must come back byte for byte, both over its own buffer and into an empty
// one.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "app/IniStore.h"
#include "platform/Utf.h"

namespace kastrell::test {

// Readable form of a buffer text for failure messages: the mark, CR and LF spelled out.
inline std::string ShowIni(std::u16string_view t) {
  std::string out;
  for (char16_t c : t) {
    if (c == kByteOrderMark) out += "<BOM>";
    else if (c == u'\r') out += "\\r";
    else if (c == u'\n') out += "\\n";
    else out += Utf16ToUtf8(std::u16string_view(&c, 1));
  }
  return out;
}

// The bytes of a text in UTF-16 BE (EncodeIniText gives LE).
inline std::string Utf16BeBytes(std::u16string_view text) {
  std::string out;
  for (char16_t u : text) out += {char(u >> 8), char(u & 0xFF)};
  return out;
}

// The buffer of a file whose text after the mark is body.
inline IniBuffer IniOf(std::u16string_view body) { return IniBuffer{std::u16string(1, kByteOrderMark) + std::u16string(body)}; }

// read(buffer) gives a value, write(buffer, value) writes it: the value
// written over the file's own buffer and into an empty one gives the file.
template <class Read, class Write>
void ExpectRoundTrip(std::u16string_view body, Read read, Write write) {
  const IniBuffer file = IniOf(body);
  auto value = read(&file);
  IniBuffer same = file;
  EXPECT_TRUE(write(&same, value));
  EXPECT_EQ(ShowIni(same.Text()), ShowIni(file.Text())) << "written over its own file";
  IniBuffer fresh = IniOf(u"");
  EXPECT_TRUE(write(&fresh, value));
  EXPECT_EQ(ShowIni(fresh.Text()), ShowIni(file.Text())) << "written into an empty file";
  EXPECT_EQ(read(&fresh), value) << "read back";
}

}  // namespace kastrell::test
