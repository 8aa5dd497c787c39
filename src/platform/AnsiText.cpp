/*
 * Converts between UTF-16 and the platform's ANSI code page through the installed CodePages
 * backend. It makes two calls: one with a null buffer to get the length, then one to convert.
 * Without a backend, or when the length call fails, each byte maps to the unit of the same value.
 */
#include "platform/AnsiText.h"

#include "platform/CodePages.h"
#include "platform/Platform.h"

namespace kastrell {

namespace {

std::u16string Latin1ToUtf16(std::string_view bytes) {
  std::u16string out(bytes.size(), u'\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) out[i] = static_cast<unsigned char>(bytes[i]);
  return out;
}

std::string Utf16ToLatin1(std::u16string_view text) {
  // A unit above 0xFF stays "?" (U+20AC gives one "?"), so the byte count always equals the unit
  // count.
  std::string out(text.size(), '?');
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] < 0x100) out[i] = static_cast<char>(text[i]);
  return out;
}

}  // namespace

std::string Utf16ToAnsi(std::u16string_view text) {
  CodePages* cp = CurrentPlatform().codePages;
  if (!cp) return Utf16ToLatin1(text);
  int acp = cp->AnsiCodePage();
  ConvertResult need = cp->FromUtf16(acp, text.data(), text.size(), nullptr, 0);
  // Only a result that is neither ok nor an overflow falls back to Latin-1; after an overflow,
  // need.length still sizes the buffer.
  if (!need.ok && !need.overflow) return Utf16ToLatin1(text);
  std::string out(need.length, '\0');
  ConvertResult got = cp->FromUtf16(acp, text.data(), text.size(), out.data(), out.size());
  // If the second call fails, the result is empty, not partial.
  out.resize(got.ok ? got.length : 0);
  return out;
}

std::u16string AnsiToUtf16(std::string_view bytes) {
  CodePages* cp = CurrentPlatform().codePages;
  if (!cp) return Latin1ToUtf16(bytes);
  int acp = cp->AnsiCodePage();
  ConvertResult need = cp->ToUtf16(acp, bytes.data(), bytes.size(), DecodeMode::Lenient, nullptr, 0);
  if (!need.ok) return Latin1ToUtf16(bytes);
  std::u16string out(need.length, u'\0');
  ConvertResult got = cp->ToUtf16(acp, bytes.data(), bytes.size(), DecodeMode::Lenient, out.data(), out.size());
  out.resize(got.ok ? got.length : 0);
  return out;
}

}  // namespace kastrell
