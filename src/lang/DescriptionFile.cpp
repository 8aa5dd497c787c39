/*
 * Loads description files through the FileSystem abstraction within a size limit and turns their
 * bytes into UTF-16 text. The loader checks the file's kind and size from Stat before reading,
 * then checks the size again while reading chunks. The decoder chooses UTF-16 LE, UTF-8 or the
 * ANSI code page from a BOM or from the bytes themselves. ReadDescriptionFile is the boolean form
 * of LoadDescriptionFile.
 */
#include "lang/DescriptionFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/FileSystem.h"
#include "platform/AnsiText.h"
#include "platform/Utf.h"

namespace kastrell {

std::u16string DecodeDescriptionFile(std::string_view bytes) {
  std::u16string text;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    // Integer division drops an odd final byte: 7 bytes after the BOM give 2 units.
    std::size_t units = (bytes.size() - 2) / 2;
    text.resize(units);
    for (std::size_t i = 0; i < units; ++i)
      text[i] = char16_t(static_cast<unsigned char>(bytes[2 + 2 * i]) |
                         static_cast<unsigned char>(bytes[3 + 2 * i]) << 8);
  } else {
    // This NUL cut happens on bytes, before decoding; the UTF-16 branch is cut after decoding.
    bytes = bytes.substr(0, bytes.find('\0'));
    // Files written on Linux are UTF-8: a BOM, or valid UTF-8 holding a
    // non-ASCII byte, says so; anything else is the ANSI code page.
    const bool bom = bytes.starts_with("\xEF\xBB\xBF");
    if (bom) bytes.remove_prefix(3);
    const bool nonAscii = std::any_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) != 0; });
    std::size_t written = 0;
    // One unit per byte is always enough, since UTF-8 never yields more UTF-16 units than it has
    // bytes.
    text.resize(bytes.size());
    // Pure ASCII without a BOM, or bytes the UTF-8 decoder rejects, go through the ANSI
    // conversion.
    if ((bom || nonAscii) && Utf8ToUtf16(bytes.data(), bytes.size(), text.data(), true, written)) {
      text.resize(written);
    } else {
      text = AnsiToUtf16(bytes);
    }
  }
  std::size_t nul = text.find(u'\0');
  if (nul != text.npos) text.resize(nul);
  return text;
}

bool IsDescriptionBlank(char16_t c) {
  // The set is the ASCII blanks plus the Unicode space separators and the next-line,
  // line-separator and paragraph-separator units.
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f' || c == 0x85 ||
         c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
         c == 0x202F || c == 0x205F || c == 0x3000;
}

FileError LoadDescriptionFile(const std::string& path, FileSystem& fs, std::string& bytes, std::int64_t* mtimeNs,
                              std::uint64_t* size) {
  FileInfo info;
  if (FileError err = fs.Stat(path, info)) return err;
  // Each file kind that cannot be read maps to its errno code with the C library's message.
  if (info.kind == FileKind::Missing) return FileError{ENOENT, std::strerror(ENOENT)};
  if (info.kind == FileKind::Directory) return FileError{EISDIR, std::strerror(EISDIR)};
  if (info.kind != FileKind::Regular) return FileError{EINVAL, std::strerror(EINVAL)};
  if (info.size > kMaxDescriptionFileBytes) return FileError{EFBIG, std::strerror(EFBIG)};
  bytes.clear();
  FileError err = ReadInChunks(fs, path, [&](const char* data, std::size_t n) {
    // The file may have grown since the check.
    if (bytes.size() + n > kMaxDescriptionFileBytes) return FileError{EFBIG, std::strerror(EFBIG)};
    bytes.append(data, n);
    return FileError{};
  });
  if (err) return err;
  // The time and size reported come from the Stat before reading, not from the bytes read.
  if (mtimeNs) *mtimeNs = info.mtimeNs;
  if (size) *size = info.size;
  return FileError{};
}

bool ReadDescriptionFile(const std::string& path, FileSystem& fs, std::string& bytes, std::int64_t* mtimeNs,
                         std::uint64_t* size) {
  // A FileError converts to true when it holds a failure, hence the negation.
  return !LoadDescriptionFile(path, fs, bytes, mtimeNs, size);
}

}  // namespace kastrell
