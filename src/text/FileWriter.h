// Writing a document's text to a file: encoding, line separators, signature,
// and the atomic replacement of the file on disk. Also the names of backups
// and temporary copies.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/LargeBuffer.h"
#include "text/CMyEditDoc.h"
#include "text/FileLoader.h"

namespace kastrell {

// Whether a UTF-8 file starts with the signature EF BB BF; the numbers are
// the stored "BOM" setting.
enum class BomPolicy : std::int32_t {
  WhenNeeded = 0,  // when the text would not be recognised as UTF-8 without it
  Always = 1,
  Never = 2,
  Keep = 3,  // as the file had it when it was loaded
};

// The "Files" settings that saving reads.
struct SaveSettings {
  bool backup = true;                       // "Backup"
  std::string backupDir;                    // "Backup Dir", may hold %VAR% references
  // Where backups go while "Backup Dir" is empty, each in a folder named
  // after the source's folder (ReadSaveSettings: $XDG_STATE_HOME/kastrell/
  // backup); when this is empty too, a backup lies beside its file.
  std::string defaultBackupDir;
  std::string backupExtension = ".bak";     // "Backup Extension"
  bool backupDirname = false;               // "Backup Dirname"
  bool backupDatetime = false;              // "Backup Datetime"
  bool backupRemote = true;                 // "Backup Remote"
  BomPolicy bom = BomPolicy::Keep;          // "BOM"
  bool saveTempFile = false;                // "Save Temp File"
  std::int32_t autoSave = 0;                // "Auto Save", minutes
  std::int32_t autoSaveDec = 0;             // "Auto Save Dec", tenths of a minute
  bool checkModify = true;                  // "Check Mofify"
  bool disconnect = false;                  // "Options" / "Disconnect"
};

// The kinds of copies that hold work the user may want back after a crash.
enum class CopyKind : std::int32_t {
  Termination = 0,     // written at a termination signal (KeepTemporaryCopies)
  Automatic = 1,       // automatic saving's temporary copy ("Save Temp File")
  UnfinishedSave = 2,  // the old contents of an interrupted write in place (UnfinishedSave)
};
struct RecoverableCopy {
  CopyKind kind = CopyKind::Termination;
  std::string copy;      // the file that holds the work
  std::string document;  // the document's path; "" for an untitled one
  std::string title;     // the title of an untitled document
  std::int64_t timeNs = 0;   // the copy's modification time when it was written
  std::uint64_t size = 0;    // its size then
  std::int32_t encoding = 0;      // the document's encoding (0: unknown, detected when opened)
  std::int32_t copyEncoding = 0;  // the copy's encoding (0: detected when opened)
};
// Keeps the list of recoverable copies (app/RecoveryList); calls must not throw.
class CopyRecorder {
 public:
  virtual ~CopyRecorder() = default;
  // A copy was written (or written again: the same copy name replaces the entry).
  virtual void CopyWritten(const RecoverableCopy& copy) = 0;
  // The copy was removed or its work is safe: the entry goes.
  virtual void CopyResolved(const std::string& copy) = 0;
};

struct WriteEnvironment {
  BomPolicy bom = BomPolicy::Keep;
  bool hardBreak = false;              // word wrap on and the file type's "Hard break" on
  EncodingChooser* chooser = nullptr;  // null: the chooser counts as cancelled
  LoadStatus* status = nullptr;        // refreshed when the encoding changed
  bool activeDocument = true;
  CopyRecorder* copies = nullptr;      // told of copies that hold work; null: nobody keeps a list
  // Asks the questions and shows the messages and the progress; null: the
  // user, through the platform's boxes, with the progress on `status`
  // (interface thread only).
  Interaction* interaction = nullptr;
};

// The largest file a save writes (2^31 - 2 bytes).
constexpr std::uint64_t kMaxEncodedSize = 0x7FFFFFFEull;

// Encoded text: size bytes at the start of block.
struct EncodedText {
  LargeBuffer block;
  std::size_t size = 0;
};
enum class Encoded { Ok, Failed, NoText, OutOfMemory, TooLarge };

// Encodes the text of buf, joined with separator (and at wrap points when
// wrapPoints says so), in code page encoding into out. Whole lines are taken out and
// encoded about a million units at a time when the encoder carries no state
// between characters, else in one piece, so no UTF-16 copy of a large text
// is made. usedDefault tells that a unit had no mapping and was written as
// the default character. drain, when given, is called after each piece and
// may write out's bytes elsewhere and set out.size back to 0 (streaming); it
// returns false to stop (Failed). NoText: the pieces could not be taken out.
// progress, when given, hears the share of the lines done after each piece.
Encoded EncodeText(const TextBuffer& buf, LineStyle separator, WrapPoints wrapPoints, std::int32_t encoding,
                   EncodedText& out, bool& usedDefault, const std::function<bool(EncodedText&)>& drain = {},
                   const std::function<void(int percent)>& progress = {});

namespace testing_hooks {
// Pieces of about pieceUnits units encoded on workers threads, and maxSize
// instead of kMaxEncodedSize (0: the defaults, a million units on every
// processor), so that small texts take the paths of large ones.
void SetEncodePieces(std::size_t pieceUnits, unsigned workers, std::uint64_t maxSize = 0);
}  // namespace testing_hooks

// Whether a write may ask and tell: the automatic temporary copies are
// written Silent, without a question or a message of their own (file errors
// are still reported).
enum class WriteMode : bool { Interactive, Silent };

// Writes the whole text of doc to path.
// The file on disk is replaced by ReplaceFileContents (platform/FileSystem.h):
// on any failure the old file keeps its contents. A write in place is
// marked until it completes (FindUnfinishedSaves), and env.copies hears of
// it as a CopyKind::UnfinishedSave.
bool WriteDocumentFile(CMyEditDoc& doc, const std::string& path, WriteMode mode, const WriteEnvironment& env);

// Writes the whole text of doc, silently, as a copy that holds work: under
// name (or, when name is anything but a regular file of this user with one
// link, the first free NumberedName beside it, never through a link), mode
// 0600, in copyEncoding (0: the document's). placed is the name it got;
// env.copies hears of it as a copy of the given kind.
bool WriteRecoverableCopy(CMyEditDoc& doc, const std::string& name, CopyKind kind, std::int32_t copyEncoding,
                          const WriteEnvironment& env, std::string& placed);

// The file-name part of a local or remote name: after the last '\\', '/' or ':'.
std::string NamePart(const std::string& name);
// A name made safe to use as one path component: no separators, no "." or
// "..", no control characters (a remote server name comes from outside).
std::string SafeComponent(std::string name);

// The backup directory: "Backup Dir" expanded, without a trailing separator;
// the default backup directory while "Backup Dir" is empty.
std::string BackupDirectory(const SaveSettings& settings);
// Creates the default backup directory, private to the user, when it is the
// one in use and missing.
void PrepareBackupDirectory(const SaveSettings& settings);

// The name of a backup in the backup directory. fileName is the source's file
// name, displayPath the name the user knows the file by (a remote form for
// remote files), extension with its leading dot. With "Backup Dirname", and
// always in the default backup directory, the backup goes into a
// subdirectory named after displayPath's folder, created when missing
// (createDirs).
std::string BackupFileName(const SaveSettings& settings, const std::string& fileName, const std::string& displayPath,
                           const std::string& extension, const LocalTime& now, bool createDirs);

// Copies the file that is about to be replaced to its backup, as a stream,
// flushed before it returns. The backup never writes through what has its
// name: a backup name held by anything but a regular file of this user with
// one link (a symbolic link, a device, a FIFO, a folder, a hard-linked or
// foreign file) is left alone and the backup takes the first free numbered
// name beside it; the user is told of this once per backup name and run of
// the program. The questions and messages go to ui; null: none (a save that
// must not ask). A failure of a local backup never stops a save; the result
// says whether a backup exists.
bool MakeBackup(const SaveSettings& settings, const std::string& sourceFile, std::string fileName,
                std::string extension, const std::string& displayPath, bool remote, Interaction* ui);
// Where Yes to 21687 (a remote backup failed) leads: the preferences at the
// files page; the settings as they are after it closed with OK (the backup is
// tried once more with them), nothing when it was cancelled. Installed by the
// main window; empty: the question changes nothing.
std::function<std::optional<SaveSettings>()>& BackupOptionsEditor();

// The temporary copy of a document: "path.tmp" for a document with a path (or
// the first free "path.N.tmp" when a file of that name that is not this
// document's copy exists); in the backup directory for an untitled one; ""
// when there is none.
std::string TempFileName(const CMyEditDoc& doc, const SaveSettings& settings);
// "base.tmp", or the first free "base.N.tmp" when that exists; "" when none is free.
std::string FreeTempName(const std::string& base);

// The automatic-save interval in tenths of a minute (0: no timer).
std::int32_t AutoSaveIntervalTenths(std::int32_t autoSave, std::int32_t autoSaveDec);
// Reads the preferences text "2.3" (at most 9 characters, decimal digits and
// one point) into whole minutes and tenths, clamped to 0 ... 100.
void ParseAutoSaveText(const std::string& text, std::int32_t& autoSave, std::int32_t& autoSaveDec);

}  // namespace kastrell
