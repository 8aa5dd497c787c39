/*
 * Collects, stores and reloads keystroke recordings. RecordingRecorder appends entries as typed
 * text, commands and searches arrive. EncodeRecording and DecodeRecording convert a Recording to
 * and from file bytes, choosing the ANSI code page or UTF-8 by the leading mark. ReadRecordingFile
 * and WriteRecordingFile wrap these around the file system, and the slot functions apply them to
 * the ten paths IniPath gives.
 */
#include "app/KeystrokeRecording.h"

#include <cerrno>

#include "app/IniFiles.h"

namespace kastrell {

void RecordingRecorder::Record(std::int32_t code, std::u16string_view text) {
  // Only a typed-text record takes more text: a find or find-in-files
  // record would lose the lengths its parameter starts with.
  if (code == 0 && !into_.empty() && into_.back().code == 0) {
    // Typed "ab" followed by typed "c" becomes one record, "abc".
    into_.back().text += text;
    return;
  }
  into_.push_back(RecordEntry{code, std::u16string(text)});
}

void RecordingRecorder::RecordSearch(unsigned command, std::u16string parameter) {
  into_.push_back(RecordEntry{std::int32_t(command), std::move(parameter)});
}

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr int kUtf8 = 65001;

// The bytes of a text in a code page; nothing when a unit has no mapping.
std::optional<std::string> Encode(CodePages& pages, int codePage, std::u16string_view text) {
  if (text.empty()) return std::string();
  // The first call passes no buffer and only asks for the length; the second call fills a buffer
  // of that length.
  const ConvertResult need = pages.FromUtf16(codePage, text.data(), text.size(), nullptr, 0);
  // usedDefault means some unit was replaced by the code page's default character, so the text
  // would not read back the same; this counts as a failure so the caller can fall back to UTF-8.
  if (!need.ok || need.usedDefault) return std::nullopt;
  std::string out(need.length, '\0');
  const ConvertResult r = pages.FromUtf16(codePage, text.data(), text.size(), out.data(), out.size());
  if (!r.ok || r.usedDefault) return std::nullopt;
  out.resize(r.length);
  return out;
}

std::u16string Decode(CodePages& pages, int codePage, std::string_view bytes) {
  if (bytes.empty()) return {};
  const ConvertResult need = pages.ToUtf16(codePage, bytes.data(), bytes.size(), DecodeMode::Lenient, nullptr, 0);
  std::u16string out(need.length, u'\0');
  const ConvertResult r =
      pages.ToUtf16(codePage, bytes.data(), bytes.size(), DecodeMode::Lenient, out.data(), out.size());
  // When the conversion fails, the record's text is left empty instead of the whole recording
  // being refused.
  out.resize(r.ok ? r.length : 0);
  return out;
}

std::optional<std::string> EncodeIn(const Recording& recording, CodePages& pages, int codePage) {
  std::string out;
  for (const RecordEntry& r : recording) {
    const std::uint32_t code = std::uint32_t(r.code);
    // The code goes out as four little-endian bytes: 32832 becomes 40 80 00 00.
    for (int i = 0; i < 4; ++i) out += char((code >> (8 * i)) & 0xFF);
    std::optional<std::string> text = Encode(pages, codePage, r.text);
    // A zero byte inside the text would end the record early.
    if (!text || text->find('\0') != std::string::npos) return std::nullopt;
    out += *text;
    // An empty text still gets its terminating zero, so every record has one.
    out += '\0';
  }
  return out;
}

}  // namespace

std::string EncodeRecording(const Recording& recording, CodePages& pages, int ansiCodePage) {
  // The ANSI form is tried first; UTF-8 is used only when some record cannot be held in the ANSI
  // code page.
  if (std::optional<std::string> ansi = EncodeIn(recording, pages, ansiCodePage)) return *ansi;
  std::optional<std::string> utf8 = EncodeIn(recording, pages, kUtf8);
  return std::string(kUtf8Mark) + utf8.value_or(std::string());
}

std::optional<Recording> DecodeRecording(std::string_view in, CodePages& pages, int ansiCodePage) {
  // The size is checked before anything is decoded.
  if (in.size() > kRecordingFileMax) return std::nullopt;
  int codePage = ansiCodePage;
  // The mark switches every record to UTF-8; without it, all text is read in the ANSI code page.
  if (in.starts_with(kUtf8Mark)) {
    in.remove_prefix(kUtf8Mark.size());
    codePage = kUtf8;
  }
  Recording out;
  while (!in.empty()) {
    // Fewer than four bytes left means a code cut short.
    if (in.size() < 4) return std::nullopt;
    std::uint32_t code = 0;
    for (int i = 3; i >= 0; --i) code = (code << 8) | std::uint8_t(in[std::size_t(i)]);
    in.remove_prefix(4);
    const std::size_t end = in.find('\0');
    // No zero byte before the end means the last record lacks its terminator.
    if (end == std::string_view::npos) return std::nullopt;
    out.push_back(RecordEntry{std::int32_t(code), Decode(pages, codePage, in.substr(0, end))});
    in.remove_prefix(end + 1);
  }
  return out;
}

RecordingFileStatus ReadRecordingFile(FileSystem& fs, CodePages& pages, const std::string& path, Recording& out,
                                      FileError& error) {
  FileInfo info;
  error = fs.Stat(path, info);
  // The size from Stat lets an oversized file be refused as Invalid without being read; a failed
  // Stat or read gives Unreadable instead.
  if (!error && info.size > kRecordingFileMax) return RecordingFileStatus::Invalid;
  std::string bytes;
  if (!error) error = ReadWholeFile(fs, path, bytes);
  if (error) return RecordingFileStatus::Unreadable;
  std::optional<Recording> r = DecodeRecording(bytes, pages, pages.AnsiCodePage());
  if (!r) return RecordingFileStatus::Invalid;
  // out is assigned only on success and is left unchanged on any other status.
  out = std::move(*r);
  return RecordingFileStatus::Read;
}

FileError WriteRecordingFile(FileSystem& fs, CodePages& pages, const std::string& path, const Recording& recording) {
  const std::string bytes = EncodeRecording(recording, pages, pages.AnsiCodePage());
  return ReplaceFileContents(fs, path, bytes.data(), bytes.size());
}

RecordingSlotArray LoadRecordingSlots(FileSystem& fs, CodePages& pages, const Directories& dirs) {
  RecordingSlotArray slots;
  for (int i = 0; i < kRecordingSlots; ++i) {
    const std::string path = IniPath(dirs, kMacroIni, i);
    FileError error;
    // A slot without a path, or with any status other than Read, is left empty, and the reason is
    // not reported.
    if (path.empty() || ReadRecordingFile(fs, pages, path, slots[std::size_t(i)], error) != RecordingFileStatus::Read)
      slots[std::size_t(i)].clear();
  }
  return slots;
}

std::vector<SlotFileError> StoreRecordingSlots(FileSystem& fs, CodePages& pages, const Directories& dirs,
                                               const RecordingSlotArray& slots) {
  std::vector<SlotFileError> errors;
  for (int i = 0; i < kRecordingSlots; ++i) {
    const std::string path = IniPath(dirs, kMacroIni, i);
    // A slot without a path is neither written nor deleted.
    if (path.empty()) continue;
    const Recording& r = slots[std::size_t(i)];
    FileError e = r.empty() ? fs.Remove(path) : WriteRecordingFile(fs, pages, path, r);
    // Deleting an empty slot's file that does not exist (ENOENT) is not an error, because there
    // was nothing to remove.
    if (e && !(r.empty() && e.code == ENOENT)) errors.push_back(SlotFileError{path, std::move(e)});
  }
  return errors;
}

}  // namespace kastrell
