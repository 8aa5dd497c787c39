// Keystroke recordings: ten slots of records {code, text}, the rules by
// which typed text, commands and searches become records, the recording
// file format (".mac" and "default%d_mac") and the slot files kept between
// runs.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/Dispatcher.h"
#include "platform/CodePages.h"
#include "platform/FileSystem.h"
#include "search/SearchRecording.h"

namespace kastrell {

struct Directories;

struct RecordEntry {
  std::int32_t code = 0;  // 0 typed text; a command id; a search with its parameters
  std::u16string text;
  friend bool operator==(const RecordEntry&, const RecordEntry&) = default;
};
using Recording = std::vector<RecordEntry>;

inline constexpr int kRecordingSlots = 10;
inline constexpr std::int32_t kFindInFilesRecord = 32832;
// A recording file above this size is not read: no typing makes one.
inline constexpr std::size_t kRecordingFileMax = 16u << 20;

// Appends to a recording while it runs: the dispatcher's hook (typed text,
// recordable commands) and the searches' hook.
class RecordingRecorder final : public KeystrokeRecorder, public SearchRecorder {
 public:
  explicit RecordingRecorder(Recording& into) : into_(into) {}
  // Typed text joins the last record when that is typed text too; anything
  // else is a record of its own.
  void Record(std::int32_t code, std::u16string_view text) override;
  void RecordSearch(unsigned command, std::u16string parameter) override;

 private:
  Recording& into_;
};

// The file form: per record the code (32 bits, little-endian), the text in
// the ANSI code page, a zero byte. A recording whose text the code page
// cannot hold is written in UTF-8 after EF BB BF instead, and read back so.
std::string EncodeRecording(const Recording& recording, CodePages& pages, int ansiCodePage);
// Nothing when the bytes are no recording: a last record without its zero
// byte, a code cut short, or more than kRecordingFileMax bytes.
std::optional<Recording> DecodeRecording(std::string_view bytes, CodePages& pages, int ansiCodePage);

enum class RecordingFileStatus { Read, Unreadable, Invalid };
// Reads a recording file (an export, or a slot file at start).
RecordingFileStatus ReadRecordingFile(FileSystem& fs, CodePages& pages, const std::string& path, Recording& out,
                                      FileError& error);
// Writes a recording through the safe replace.
FileError WriteRecordingFile(FileSystem& fs, CodePages& pages, const std::string& path, const Recording& recording);

// The ten slots between runs: "default0_mac" ... "default9_mac" of the INI
// folder. At start a slot whose file is missing or no recording stays
// empty; at exit a non-empty slot is written and the file of an empty one
// deleted.
using RecordingSlotArray = std::array<Recording, kRecordingSlots>;
RecordingSlotArray LoadRecordingSlots(FileSystem& fs, CodePages& pages, const Directories& dirs);
struct SlotFileError {
  std::string path;
  FileError error;
};
std::vector<SlotFileError> StoreRecordingSlots(FileSystem& fs, CodePages& pages, const Directories& dirs,
                                               const RecordingSlotArray& slots);

}  // namespace kastrell
