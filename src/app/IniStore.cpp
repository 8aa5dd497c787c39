#include "app/IniStore.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "platform/AnsiText.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/Memory.h"
#include "platform/MessageBoxes.h"
#include "platform/Platform.h"
#include "platform/PlatformInteraction.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"

namespace kastrell {

namespace {

constexpr std::size_t npos = std::u16string::npos;

bool ValidSection(std::u16string_view s) {
  return StorableIniText(s) && s.find(u']') == s.npos && s.size() + 2 <= kMaxLineUnits;
}
// A key starting with '[' (after blanks) would put a line that reads as a
// section header.
bool ValidKey(std::u16string_view k) {
  const std::size_t first = k.find_first_not_of(u" \t");
  return StorableIniText(k) && k.find(u'=') == k.npos && (first == k.npos || k[first] != u'[') &&
         k.size() < kMaxLineUnits;
}

std::optional<std::u16string_view> Lookup(const IniBuffer* b, std::u16string_view section, std::u16string_view key) {
  if (!b || !ValidSection(section) || !ValidKey(key)) return std::nullopt;
  return b->Find(section, key);
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

// Decodes 2 × (size + 1) hex digits (the data and the terminator) into out;
// false on any other length or any non-hex unit.
bool DecodeHex(std::u16string_view v, std::size_t size, unsigned char* out) {
  if (v.size() != 2 * (size + 1)) return false;
  for (char16_t c : v)
    if (HexDigit(c) < 0) return false;
  for (std::size_t i = 0; i < size; ++i)
    out[i] = static_cast<unsigned char>(HexDigit(v[2 * i]) * 16 + HexDigit(v[2 * i + 1]));
  return true;
}

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// The first name among path + suffix, then with "2" ... last appended after
// separator, that is free.
std::string FreeName(FileSystem& fs, const std::string& path, const std::string& suffix, char separator,
                     int last) {
  for (int i = 1; i <= last; ++i) {
    std::string name = path + suffix;
    if (i > 1) {
      name += separator;
      name += std::to_string(i);
    }
    FileInfo info;
    if (fs.Stat(name, info)) return {};
    if (info.kind == FileKind::Missing) return name;
  }
  return {};
}

// Reads a settings file piece by piece: the decoded text and what was found.
FileError DecodeFile(FileSystem& fs, const std::string& path, bool ansiOnly, std::u16string& text,
                     IniReadReport& report) {
  IniDecoder decoder(ansiOnly);
  std::uint64_t total = 0;
  FileError e = ReadInChunks(fs, path, [&](const char* data, std::size_t size) {
    total += size;
    if (total > IniStore::kMaxFileBytes) return FileError{EFBIG, "too large"};
    decoder.Take(data, size);
    return FileError{};
  });
  if (e) return e;
  text = decoder.Finish(report);
  return {};
}

// Skipped long lines are noted once per file and process.
void NoteLongLines(const std::string& path) {
  static std::unordered_set<std::string> noted;
  if (!noted.insert(path).second) return;
  std::fprintf(stderr, "kastrell: %s: lines longer than %zu characters were skipped\n", path.c_str(),
               kMaxLineUnits);
}

// The damaged files this process kept aside or wrote over, each with what it
// was like afterwards (size and time), so that writing over it again neither
// copies it again nor tells the user twice.
using FileStamp = std::pair<std::uint64_t, std::int64_t>;
std::unordered_map<std::string, FileStamp>& HandledDamage() {
  static std::unordered_map<std::string, FileStamp> files;
  return files;
}

// The name a damaged settings file's bytes are kept under: path +
// ".broken-YYYYMMDD-HHMMSS" from the platform clock, with "-2" ... "-9" after
// it when that name is taken; empty when all are.
std::string BrokenCopyName(const std::string& path) {
  const LocalTime t = CurrentPlatform().clock->Now();
  char stamp[40];
  std::snprintf(stamp, sizeof stamp, ".broken-%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return FreeName(*CurrentPlatform().files, path, stamp, '-', 9);
}

// Before the first write over a file whose lines could not all be read: its
// bytes go to BrokenCopyName and the user is told. False when they cannot be
// kept, so that nothing is written over them.
bool KeepDamagedFile(FileSystem& fs, const std::string& path) {
  FileInfo info;
  if (fs.Stat(path, info)) return false;
  if (info.kind == FileKind::Missing) return true;
  if (info.kind != FileKind::Regular) return false;
  auto handled = HandledDamage().find(path);
  if (handled != HandledDamage().end() && handled->second == FileStamp{info.size, info.mtimeNs}) return true;
  std::string bytes;
  if (ReadWholeFile(fs, path, bytes)) return false;
  const std::string copy = BrokenCopyName(path);
  if (copy.empty() || ReplaceFileContents(fs, copy, bytes.data(), bytes.size())) return false;
  HandledDamage()[path] = {info.size, info.mtimeNs};
  UserInteraction().Message(ids::kSettingsFileKept, FormatString(LoadString(ids::kSettingsFileKept), {path, copy}),
                            Buttons::Ok, Icon::Warning);
  return true;
}

// Reads an existing file into a buffer. Null when it cannot be read.
std::unique_ptr<IniBuffer> ReadExisting(FileSystem& fs, const std::string& path) {
  std::u16string text;
  IniReadReport report;
  if (DecodeFile(fs, path, false, text, report)) return nullptr;
  auto b = std::make_unique<IniBuffer>(CheckIniLines(text, report.form == IniForm::Ansi, report));
  text = std::u16string();
  if (report.longLines) NoteLongLines(path);
  if (report.damaged) {
    // Kept as it is until the first write over it.
    b->SetDamagedSource(path);
  } else if (report.form != IniForm::Utf16Le) {
    // A later saving close would replace the hand-edited text with UTF-16, so
    // the original bytes are kept aside first; without a backup, nothing is
    // converted and the file is treated as unreadable.
    std::string bytes;
    const std::string backup = FreeName(fs, path, ".bak", '.', 9);
    if (backup.empty() || ReadWholeFile(fs, path, bytes) ||
        ReplaceFileContents(fs, backup, bytes.data(), bytes.size()))
      return nullptr;
    std::string out;
    b->AppendBytes(out);
    if (ReplaceFileContents(fs, path, out.data(), out.size())) return nullptr;
  }
  return b;
}

// The older ANSI file of a "_u.ini" name becomes the UTF-16 file, with the
// misspelled options header of old versions corrected. The old file stays.
std::unique_ptr<IniBuffer> Migrate(FileSystem& fs, const std::string& path, const std::string& oldPath) {
  std::u16string text;
  IniReadReport report;
  if (DecodeFile(fs, oldPath, true, text, report)) return nullptr;
  std::size_t typo = text.find(u"[Opions]");
  if (typo != npos) text.replace(typo, 8, u"[Options]");
  auto b = std::make_unique<IniBuffer>(CheckIniLines(text, true, report));
  if (report.longLines) NoteLongLines(oldPath);
  std::string out;
  b->AppendBytes(out);
  // When the new file cannot be written the converted text still serves this run.
  ReplaceFileContents(fs, path, out.data(), out.size());
  return b;
}

std::u16string HexOf(const void* block, std::size_t size) {
  static const char16_t kHex[] = u"0123456789ABCDEF";
  const auto* p = static_cast<const unsigned char*>(block);
  std::u16string v;
  v.reserve(2 * size + 2);
  for (std::size_t i = 0; i < size; ++i) {
    v += kHex[p[i] >> 4];
    v += kHex[p[i] & 15];
  }
  v += u"FF";
  return v;
}

// Runs f on a freshly opened file and saves it when f succeeded.
template <class F>
bool EditFile(const std::string& path, F f) {
  std::unique_ptr<IniBuffer> b = IniStore::Open(path);
  if (!b || !f(b.get())) return false;
  return IniStore::Close(std::move(b), path);
}

}  // namespace

std::string EncodeIniText(std::u16string_view text) {
  std::string out;
  AppendUtf16Le(out, text);
  return out;
}

std::unique_ptr<IniBuffer> IniStore::Open(const std::string& path) {
  // Memory that runs out on the way fails the call.
  return GuardAllocation([&]() -> std::unique_ptr<IniBuffer> {
    FileSystem& fs = *CurrentPlatform().files;
    FileInfo info;
    if (fs.Stat(path, info)) return nullptr;
    if (info.kind == FileKind::Missing) {
      if (EndsWith(path, "_u.ini")) {
        std::string oldPath = path.substr(0, path.size() - 6) + ".ini";
        FileInfo oldInfo;
        if (!fs.Stat(oldPath, oldInfo) && oldInfo.kind == FileKind::Regular && oldInfo.size <= kMaxFileBytes) {
          if (auto b = Migrate(fs, path, oldPath)) return b;
        }
      }
      return std::make_unique<IniBuffer>(std::u16string_view(&kByteOrderMark, 1));
    }
    if (info.kind != FileKind::Regular || info.size > kMaxFileBytes) return nullptr;
    return ReadExisting(fs, path);
  }, nullptr);
}

bool IniStore::Close(std::unique_ptr<IniBuffer> buffer, const std::string& path) {
  // Memory that runs out on the way fails the call.
  return GuardAllocation([&]() -> bool {
    if (!buffer) return false;
    FileSystem& fs = *CurrentPlatform().files;
    const bool damaged = !buffer->DamagedSource().empty() && buffer->DamagedSource() == path;
    if (damaged && !KeepDamagedFile(fs, path)) return false;
    std::string bytes;
    buffer->AppendBytes(bytes);
    buffer.reset();
    if (ReplaceFileContents(fs, path, bytes.data(), bytes.size())) return false;
    FileInfo info;
    if (damaged && !fs.Stat(path, info)) HandledDamage()[path] = {info.size, info.mtimeNs};
    return true;
  }, false);
}

bool IniStore::Close(std::unique_ptr<IniBuffer> buffer) {
  buffer.reset();
  return true;
}

std::optional<std::u16string> IniStore::GetString(const IniBuffer* buffer, std::u16string_view section,
                                                  std::u16string_view key, std::optional<std::u16string_view> def) {
  if (std::optional<std::u16string_view> v = Lookup(buffer, section, key)) return std::u16string(*v);
  if (def) return std::u16string(*def);
  return std::nullopt;
}

int IniStore::GetInt(const IniBuffer* buffer, std::u16string_view section, std::u16string_view key, int def) {
  std::optional<std::u16string_view> found = Lookup(buffer, section, key);
  if (!found) return def;
  const std::u16string_view v = *found;
  std::size_t i = 0;
  while (i < v.size() && (v[i] == u' ' || (v[i] >= u'\t' && v[i] <= u'\r'))) ++i;
  bool negative = false;
  if (i < v.size() && (v[i] == u'-' || v[i] == u'+')) negative = v[i++] == u'-';
  long long n = 0;
  const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
  for (; i < v.size() && v[i] >= u'0' && v[i] <= u'9'; ++i) {
    n = n * 10 + (v[i] - u'0');
    if (n > limit) n = limit;
  }
  return static_cast<int>(negative ? -n : n);
}

bool IniStore::GetBinary(const IniBuffer* buffer, std::u16string_view section, std::u16string_view key, void* block,
                         std::size_t size) {
  std::optional<std::u16string_view> found = Lookup(buffer, section, key);
  if (!found) return false;
  const std::u16string_view v = *found;
  auto* out = static_cast<unsigned char*>(block);
  if (size == kWideFontSize && v.size() == 2 * (kNarrowFontSize + 1)) {
    // A font description of an older version: 28 bytes of metrics, then a
    // 32-byte face name in the ANSI code page instead of 32 wide characters.
    constexpr std::size_t kMetrics = 28, kFace = 32;
    unsigned char narrow[kNarrowFontSize];
    if (!DecodeHex(v, kNarrowFontSize, narrow)) return false;
    std::size_t faceLen = 0;
    while (faceLen < kFace && narrow[kMetrics + faceLen] != 0) ++faceLen;
    std::u16string face = AnsiToUtf16(std::string_view(reinterpret_cast<const char*>(narrow + kMetrics), faceLen));
    if (face.size() > kFace - 1) face.resize(kFace - 1);
    std::memcpy(out, narrow, kMetrics);
    std::memset(out + kMetrics, 0, kWideFontSize - kMetrics);
    for (std::size_t i = 0; i < face.size(); ++i) {
      out[kMetrics + 2 * i] = static_cast<unsigned char>(face[i] & 0xFF);
      out[kMetrics + 2 * i + 1] = static_cast<unsigned char>(face[i] >> 8);
    }
    return true;
  }
  return DecodeHex(v, size, out);
}

std::optional<std::string> IniStore::GetBlob(const IniBuffer* buffer, std::u16string_view section,
                                             std::u16string_view key) {
  return GuardAllocation([&]() -> std::optional<std::string> {
    std::optional<std::u16string_view> found = Lookup(buffer, section, key);
    if (!found) return std::nullopt;
    const std::u16string_view v = *found;
    if (v.size() < 2 || v.size() % 2 != 0 || v.substr(v.size() - 2) != u"FF") return std::nullopt;
    std::string bytes(v.size() / 2 - 1, '\0');
    if (!DecodeHex(v, bytes.size(), reinterpret_cast<unsigned char*>(bytes.data()))) return std::nullopt;
    return bytes;
  }, std::nullopt);
}

bool IniStore::SetString(IniBuffer* buffer, std::u16string_view section, std::u16string_view key,
                         std::u16string_view value) {
  // Memory that runs out on the way fails the call.
  return GuardAllocation([&]() -> bool {
    if (!buffer || !ValidSection(section) || !ValidKey(key) || !StorableIniText(value) ||
        key.size() + 1 + value.size() > kMaxLineUnits)
      return false;
    buffer->Set(section, key, value);
    return true;
  }, false);
}

bool IniStore::SetInt(IniBuffer* buffer, std::u16string_view section, std::u16string_view key, int value) {
  // Memory that runs out on the way fails the call.
  return GuardAllocation([&]() -> bool {
    std::string digits = std::to_string(value);
    return SetString(buffer, section, key, std::u16string(digits.begin(), digits.end()));
  }, false);
}

bool IniStore::SetBinary(IniBuffer* buffer, std::u16string_view section, std::u16string_view key, const void* block,
                         std::size_t size) {
  // Memory that runs out on the way fails the call.
  return GuardAllocation([&]() -> bool {
    return SetString(buffer, section, key, HexOf(block, size));
  }, false);
}

bool IniStore::DeleteEntry(IniBuffer* buffer, std::u16string_view section, std::u16string_view key) {
  return buffer && ValidSection(section) && ValidKey(key) && buffer->Erase(section, key);
}

bool IniStore::DeleteSection(IniBuffer* buffer, std::u16string_view section) {
  return buffer && ValidSection(section) && buffer->EraseSection(section);
}

std::optional<std::u16string> IniStore::ReadString(const std::string& path, std::u16string_view section,
                                                   std::u16string_view key, std::optional<std::u16string_view> def) {
  return GetString(Open(path).get(), section, key, def);
}

int IniStore::ReadInt(const std::string& path, std::u16string_view section, std::u16string_view key, int def) {
  return GetInt(Open(path).get(), section, key, def);
}

bool IniStore::ReadBinary(const std::string& path, std::u16string_view section, std::u16string_view key, void* block,
                          std::size_t size) {
  return GetBinary(Open(path).get(), section, key, block, size);
}

bool IniStore::WriteString(const std::string& path, std::u16string_view section, std::u16string_view key,
                           std::u16string_view value) {
  return EditFile(path, [&](IniBuffer* b) { return SetString(b, section, key, value); });
}

bool IniStore::WriteInt(const std::string& path, std::u16string_view section, std::u16string_view key, int value) {
  return EditFile(path, [&](IniBuffer* b) { return SetInt(b, section, key, value); });
}

bool IniStore::WriteBinary(const std::string& path, std::u16string_view section, std::u16string_view key,
                           const void* block, std::size_t size) {
  return EditFile(path, [&](IniBuffer* b) { return SetBinary(b, section, key, block, size); });
}

bool IniStore::Delete(const std::string& path, std::u16string_view section, std::u16string_view key) {
  return EditFile(path, [&](IniBuffer* b) { return DeleteEntry(b, section, key); });
}

bool IniStore::Edit(const std::string& path, const std::function<bool(IniBuffer*)>& change) {
  return EditFile(path, change);
}

}  // namespace kastrell
