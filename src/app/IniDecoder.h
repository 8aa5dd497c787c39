// Reading an INI file's bytes for what they are. The forms, decided by the
// first bytes:
//   FF FE         UTF-16 LE (the form the store writes)
//   FE FF         UTF-16 BE
//   EF BB BF      UTF-8
//   two ASCII characters as UTF-16 LE units (x 00 y 00)
//                 UTF-16 LE without the mark (what a buffer saved from an
//                 empty file becomes)
//   anything else UTF-8 when the whole file is well-formed UTF-8, else the
//                 ANSI code page
// In the 8-bit forms every CR, LF and CR LF becomes CR LF; in the UTF-16
// forms the line breaks stay as they are and 0 units are dropped.
//
// A line that cannot be read is dropped, and the file counts as damaged, so
// that its bytes are kept aside before they are written over. A line cannot
// be read when
//   - it is longer than kMaxLineUnits units (CR LF not counted);
//   - its bytes do not decode: a UTF-8 sequence that is not well-formed in a
//     file with the UTF-8 mark, a byte the ANSI code page leaves undefined,
//     a surrogate without its other half (a UTF-16 file cut inside a pair);
//   - it holds a unit no setting holds: NUL (in an 8-bit file), any other C0
//     control but tab and CR, U+FFFE or U+FFFF (a byte order read the wrong
//     way round);
//   - it is neither blank (spaces and tabs), a comment (';' or '#' first but
//     for blanks), a section header ('[' first and a ']' after it) nor an
//     entry (an '=').
// A header that cannot be read takes the lines after it up to the next
// header with it, since their section is unknown. An odd last byte of a
// UTF-16 file is dropped and also counts as damage.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "app/IniBuffer.h"

namespace kastrell {

// Longest line the store reads or writes: 64 KiB in the UTF-16 form.
inline constexpr std::size_t kMaxLineUnits = 32 * 1024;

enum class IniForm { Utf16Le, Utf16Be, Utf8, Ansi };

struct IniReadReport {
  IniForm form = IniForm::Utf16Le;
  bool damaged = false;    // lines were dropped (see above), or an odd last byte
  bool longLines = false;  // some of them were longer than kMaxLineUnits
};

// Takes the bytes of a file piece by piece, so that a huge line is skipped
// without being held in memory.
class IniDecoder {
 public:
  // With ansiOnly the bytes are taken as the ANSI code page whatever they
  // start with (the older "*.ini" files).
  explicit IniDecoder(bool ansiOnly = false) : ansiOnly_(ansiOnly) {}
  void Take(const char* data, std::size_t size);
  // The decoded text, with every line that could not be decoded or was too
  // long replaced by a line that CheckIniLines drops.
  std::u16string Finish(IniReadReport& report);

 private:
  void Decide();
  void TakeUtf16(const char* data, std::size_t size);
  void TakeBytes(const char* data, std::size_t size);
  void EndUtf16Line();
  std::u16string DecodeEightBit(IniReadReport& report);

  bool ansiOnly_;
  bool decided_ = false;
  IniForm form_ = IniForm::Utf16Le;
  bool marked8_ = false;    // an 8-bit file with the UTF-8 mark
  std::string start_;       // the first bytes, until the form is known
  bool oddByte_ = false;    // UTF-16: a byte waits for its other half
  char odd_ = 0;
  bool skipping_ = false;   // inside a line that is too long
  bool longLines_ = false;
  std::size_t lineStart_ = 0;  // where the current line starts in units_ or bytes_
  std::u16string units_;    // UTF-16 forms
  std::string bytes_;       // 8-bit forms
};

// Drops the lines that cannot be read (see above) from decoded text.
// replacementIsDamage: U+FFFD stands for bytes that did not decode.
std::u16string CheckIniLines(std::u16string_view text, bool replacementIsDamage, IniReadReport& report);

// A settings file's bytes as the store reads them.
IniBuffer ParseIniBytes(std::string_view bytes, IniReadReport* report = nullptr);

// Whether s can stand in a settings line: no NUL, CR, LF or other C0 control
// but tab, no U+FFFE or U+FFFF, no surrogate without its other half.
bool StorableIniText(std::u16string_view s);

}  // namespace kastrell
