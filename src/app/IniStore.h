// Settings storage: a whole INI file held in memory as UTF-16 (IniBuffer) and
// the operations that read and change it (IniStore). There is no cache: every
// Open reads the file again and every saving Close rewrites it whole, through
// a temporary file renamed over the old one.
//
// Typical use is a batch:
//   auto ini = IniStore::Open(path);                 // null: exists, unreadable
//   int enc = IniStore::GetInt(ini.get(), u"Files", u"Encoding", 0);
//   IniStore::SetInt(ini.get(), u"Files", u"Encoding", 65001);
//   bool saved = IniStore::Close(std::move(ini), path);  // or Close(std::move(ini)) to discard
// Every operation accepts a null buffer: gets give their defaults, sets and
// deletes do nothing and return false.
//
// Names and values that would break the line grammar, or that the reader
// would take for a damaged line, are refused, not escaped: a set returns
// false and leaves the buffer unchanged (gets with such names give the
// default) when a name or the value holds a unit StorableIniText refuses
// (CR, LF, NUL, another control but tab ...), a section name holds ']', a key
// holds '=' or starts with '[' (after blanks), or the line would be longer
// than kMaxLineUnits.
//
// Open reads a file in any of the forms of IniDecoder.h. A file with lines
// that cannot be read is not changed by reading it; before the first saving
// Close over it, its bytes are copied to "NAME.broken-YYYYMMDD-HHMMSS" beside
// it and the user is told once (message kSettingsFileKept). A file that is
// readable but not in the written form (UTF-16 LE with the mark) is converted
// at once, after a copy of its bytes to "NAME.bak" (or ".bak.2" ... ".bak.9").
#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/IniBuffer.h"
#include "app/IniDecoder.h"

namespace kastrell {

class IniStore {
 public:
  // Reads the file. A missing file gives a buffer holding only the mark (after
  // migrating an older ANSI "*.ini" file when the name ends in "_u.ini"); a
  // file that exists but cannot be read gives null. Lines longer than
  // kMaxLineUnits are skipped with one note on standard error per file.
  static std::unique_ptr<IniBuffer> Open(const std::string& path);
  // Frees the buffer. With a path, first replaces that file with the buffer
  // (UTF-16 LE, exactly the units held); the result is whether the file was
  // written. A file that the buffer was read from with damaged lines is first
  // copied aside (see above); when no copy can be made nothing is written.
  // Without a path nothing is written and the result is true.
  static bool Close(std::unique_ptr<IniBuffer> buffer, const std::string& path);
  static bool Close(std::unique_ptr<IniBuffer> buffer);

  // The value, or def when the entry is missing (nullopt when def is nullopt).
  static std::optional<std::u16string> GetString(const IniBuffer* buffer, std::u16string_view section,
                                                 std::u16string_view key,
                                                 std::optional<std::u16string_view> def = std::nullopt);
  // The value as a decimal integer: leading blanks and a sign allowed, parsing
  // stops at the first non-digit, no digit gives 0, overflow saturates. def
  // when the entry is missing.
  static int GetInt(const IniBuffer* buffer, std::u16string_view section, std::u16string_view key, int def);
  // Fills block with size bytes when the stored value is exactly size bytes of
  // hex plus the "FF" terminator; otherwise returns false and leaves block
  // untouched. A 92-byte wide font description also accepts a stored 60-byte
  // narrow one, whose face name is converted from the ANSI code page.
  static bool GetBinary(const IniBuffer* buffer, std::u16string_view section, std::u16string_view key,
                        void* block, std::size_t size);
  // A binary value of any length (a window geometry, a list of numbers): the
  // bytes, or nullopt when the entry is missing or is not an even number of
  // hex digits ending in the "FF" terminator.
  static std::optional<std::string> GetBlob(const IniBuffer* buffer, std::u16string_view section,
                                            std::u16string_view key);

  // Replaces the entry's value, adds the entry at the end of its section, or
  // appends the section. False when the buffer is null or a name or the value
  // is refused (see above).
  static bool SetString(IniBuffer* buffer, std::u16string_view section, std::u16string_view key,
                        std::u16string_view value);
  static bool SetInt(IniBuffer* buffer, std::u16string_view section, std::u16string_view key, int value);
  static bool SetBinary(IniBuffer* buffer, std::u16string_view section, std::u16string_view key,
                        const void* block, std::size_t size);
  static bool SetBlob(IniBuffer* buffer, std::u16string_view section, std::u16string_view key,
                      std::string_view bytes) {
    return SetBinary(buffer, section, key, bytes.data(), bytes.size());
  }
  // Removes the entry's line with the line breaks after it; false when missing.
  static bool DeleteEntry(IniBuffer* buffer, std::u16string_view section, std::u16string_view key);
  // Removes the section from its '[' to the next section; false when missing.
  static bool DeleteSection(IniBuffer* buffer, std::u16string_view section);

  // One-shot helpers: open the file, one get (or one set and a saving close).
  static std::optional<std::u16string> ReadString(const std::string& path, std::u16string_view section,
                                                  std::u16string_view key,
                                                  std::optional<std::u16string_view> def = std::nullopt);
  static int ReadInt(const std::string& path, std::u16string_view section, std::u16string_view key, int def);
  static bool ReadBinary(const std::string& path, std::u16string_view section, std::u16string_view key,
                         void* block, std::size_t size);
  static bool WriteString(const std::string& path, std::u16string_view section, std::u16string_view key,
                          std::u16string_view value);
  static bool WriteInt(const std::string& path, std::u16string_view section, std::u16string_view key, int value);
  static bool WriteBinary(const std::string& path, std::u16string_view section, std::u16string_view key,
                          const void* block, std::size_t size);
  static bool Delete(const std::string& path, std::u16string_view section, std::u16string_view key);
  // Opens the file, runs change on its buffer and saves it when change
  // returned true; false when the file could not be read, change failed or
  // the save failed (the file then keeps its old contents).
  static bool Edit(const std::string& path, const std::function<bool(IniBuffer*)>& change);
  // Opens the file and returns what read makes of its buffer (null when the
  // file exists but cannot be read, so that read gives its defaults).
  template <class Read>
  static auto ReadFile(const std::string& path, Read read) {
    std::unique_ptr<IniBuffer> ini = Open(path);
    return read(static_cast<const IniBuffer*>(ini.get()));
  }

  // Files larger than this are treated as unreadable rather than loaded.
  static constexpr std::size_t kMaxFileBytes = std::size_t(64) << 20;
  // Sizes of the wide and narrow font descriptions that GetBinary converts.
  static constexpr std::size_t kWideFontSize = 92;
  static constexpr std::size_t kNarrowFontSize = 60;
};

// The file bytes of a text (UTF-16 LE).
std::string EncodeIniText(std::u16string_view text);

}  // namespace kastrell
