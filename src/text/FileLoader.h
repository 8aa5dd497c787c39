// Reading a file into a document: the bytes, the encoding, the line separator
// style, the optional repair of mixed line breaks, and the split into lines.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/CodePages.h"
#include "platform/FileSystem.h"
#include "platform/Interaction.h"
#include "platform/LargeBuffer.h"
#include "platform/MessageBoxes.h"
#include "text/CMyEditDoc.h"

namespace kastrell {

// The "Files" settings that loading reads.
struct LoadSettings {
  std::int32_t encoding = 0;         // "Encoding": default for undetected files
  LineStyle pcFormat = LineStyle::Unix;  // "PC format": style of text without breaks
  bool checkInvalidCrLf = false;     // "Check invalid CR/LF"
  bool backupRemote = true;          // "Backup Remote": keep remote cache files
  bool disconnect = false;           // "Options" / "Disconnect" after remote transfers
};

// ---- Batch answers: while an operation works on several files, the questions
// carry a note and an answer given with Shift held is reused for the rest.
// The operation keeps one for its duration and hands it to each load and
// close (LoadEnvironment::batch); the threads of one batch may share it.
struct LoadBatch {
  BatchAnswer decodeAnswer;     // the "characters may be lost" question
  BatchAnswer lineBreakAnswer;  // the "invalid CR/LF" question
  BatchAnswer closeAnswer;      // the close-time save question
};

// The encoding chooser dialog, preset to current. Returns the chosen code page
// (0 for the "ANSI" entry) or nothing when cancelled.
class EncodingChooser {
 public:
  virtual ~EncodingChooser() = default;
  virtual std::optional<CodePage> ChooseEncoding(CodePage current) = 0;
};

// The status bar of a document while loading; every call defaults to
// nothing. The progress goes through the load's interaction, which shows it
// here when the load was handed none (see LoadEnvironment).
class LoadStatus : public StatusDisplay {
 public:
  virtual void SuspendLineCount(bool /*suspended*/) {}
  // Called after a successful load when the document is the active one.
  virtual void Refresh(const CMyEditDoc& /*doc*/) {}
};

// Downloads of remote documents (names "ftp(n):path" or "login@server:path").
class RemoteFiles {
 public:
  virtual ~RemoteFiles() = default;
  virtual bool IsRemotePath(const std::string& path) = 0;
  // Downloads remotePath into the local file cachePath (already created),
  // updating the document's stored remote size and time.
  virtual bool Download(const std::string& remotePath, const std::string& cachePath, CMyEditDoc& doc) = 0;
  virtual void Disconnect(const std::string& remotePath) = 0;
};

// Everything a load takes from outside. It holds no state of the process:
// loads with environments of their own run on any threads at once.
struct LoadEnvironment {
  LoadSettings settings;
  EncodingChooser* chooser = nullptr;  // null: the chooser counts as cancelled
  LoadStatus* status = nullptr;
  RemoteFiles* remote = nullptr;       // null: no path is remote
  bool activeDocument = true;
  // The per-open encoding override, number 0 when unused: the Open dialog's
  // choice, the encoding of a reload with encoding, the one remembered for
  // the file. It replaces detection.
  CodePage encoding;
  LoadBatch* batch = nullptr;  // null: the load is no part of a batch
  // Asks the questions and shows the messages and the progress; null: the
  // user, through the platform's boxes, with the progress on `status`
  // (interface thread only).
  Interaction* interaction = nullptr;
};

// Reads path into doc. displayName is the name used in messages (empty: path).
// On failure the document keeps its previous lines and modified state.
bool LoadFile(CMyEditDoc& doc, const std::string& path, const std::string& displayName,
              const LoadEnvironment& env);

// Decodes bytes (at least size + 3 bytes long) into doc's lines. The block
// is used up: a UTF-16 text stays in it, otherwise it becomes the line array.
bool DecodeText(CMyEditDoc& doc, LargeBuffer bytes, std::size_t size, const std::string& displayName,
                const LoadEnvironment& env);
// The same for a malloc'ed block; ownership passes to the call.
bool DecodeText(CMyEditDoc& doc, char* bytes, std::size_t size, const std::string& displayName,
                const LoadEnvironment& env);

// Allocates a byte buffer of size + 3 bytes with the padding zeroed, as
// DecodeText expects; null when memory ran out.
char* AllocateDecodeBuffer(std::size_t size);

// The most bytes a load takes: 2 GB - 2 (a file of 2^31 - 1 bytes or more is refused).
inline constexpr std::size_t kMaxLoadBytes = 0x7FFFFFFE;

// Reads file to its end into bytes (size + 3 bytes, the padding zeroed, as
// DecodeText expects), whatever size was expected:
// files under /proc report 0, a growing log more than it had. More than limit
// bytes shows the too-large message, a failed read the file error (with
// name), a failed allocation the out-of-memory message, all through ui;
// false then.
bool ReadWholeStream(Interaction& ui, File& file, std::size_t expected, const std::string& name, LargeBuffer& bytes,
                     std::size_t& size, std::size_t limit = kMaxLoadBytes);
// The same into a malloc'ed block (free() it).
bool ReadWholeStream(Interaction& ui, File& file, std::size_t expected, const std::string& name, char*& bytes,
                     std::size_t& size, std::size_t limit = kMaxLoadBytes);

// The test hooks below hold for the whole process: set them while no load runs.
namespace testing_hooks {
// Decides whether the large blocks of a load may be had: a hook that gives
// null makes the allocation fail (null: no hook).
using ByteAllocator = void* (*)(std::size_t bytes);
void SetLoadAllocator(ByteAllocator alloc);
// Cuts a UTF-8 text into at most most pieces (0: one per processor) of at
// least leastBytes each (0: the default, 4 MiB), so tests reach the parallel
// decoding with small texts.
void SetLoadPieces(std::size_t most, std::size_t leastBytes);
// Whether the decoding of UTF-8 notes the line feeds for cutting the lines
// (the default) or the lines are found by reading the units again.
void SetLineFeedNotes(bool on);
}  // namespace testing_hooks

}  // namespace kastrell
