#include "text/FileWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <memory>
#include <vector>

#include "platform/CodePages.h"
#include "platform/FileSystem.h"
#include "platform/LargeBuffer.h"
#include "platform/MessageBoxes.h"
#include "platform/Path.h"
#include "platform/Platform.h"
#include "platform/PlatformInteraction.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "platform/SystemInfo.h"
#include "platform/Utf8Encoder.h"
#include "text/Encoding.h"
#include "text/FileErrors.h"

namespace kastrell {

namespace {


void PlainFileOperationFailed(Interaction& ui) { ui.Message(ids::kFileOperationFailed); }

void ShowTooLarge(Interaction& ui) { ui.Message(ids::kFileTooLarge, Buttons::Ok, Icon::Stop); }

// UTF-16 units encoded at a time: the pieces stay in the caches and no copy
// of the whole text is made.
constexpr std::size_t kPieceUnits = std::size_t(1) << 20;
std::size_t g_pieceUnits = kPieceUnits;  // testing: smaller pieces
unsigned g_workers = 0;                  // testing: the threads that encode (0: one per processor)
std::uint64_t g_maxSize = kMaxEncodedSize;  // testing: a smaller limit
// Bytes a unit may need at most in any code page (GB18030 writes four).
constexpr std::size_t kMaxBytesPerUnit = 4;

WrapPoints HardBreaks(const WriteEnvironment& env) {
  return env.hardBreak ? WrapPoints::Separated : WrapPoints::Joined;
}

}  // namespace

namespace {

// How a save writes units: UTF-8 and UTF-16 are written straight from the
// lines; every other code page goes through the platform's converter.
enum class UnitForm { Utf8, Utf16Le, Utf16Be, CodePage };

UnitForm FormOf(std::int32_t encoding, const CodePages& pages) {
  if (encoding == kEncodingAnsi) encoding = pages.AnsiCodePage();
  switch (encoding) {
    case kEncodingUtf8: return UnitForm::Utf8;
    case kEncodingUtf16Le: return UnitForm::Utf16Le;
    case kEncodingUtf16Be: return UnitForm::Utf16Be;
    default: return UnitForm::CodePage;
  }
}

// Whether the whole text gets a separator at each wrap point, as GetText
// writes it.
bool SeparatesRows(const TextBuffer& buf, WrapPoints wrapPoints) {
  return wrapPoints == WrapPoints::Separated && buf.WordWrap() && !buf.Rows().Empty();
}

// The units of lines [first, last) as GetText joins the whole text: each
// line's units (cut at its wrap points, with a separator in between, when
// rowBreaks), and a separator after every line but the document's last.
// text(units, count) hears the runs of a line, separator() each separator.
template <class Text, class Separator>
void ForEachRun(const TextBuffer& buf, std::int32_t first, std::int32_t last, bool rowBreaks, Text&& text,
                Separator&& separator) {
  const std::int32_t lastLine = buf.LineCount() - 1;
  const RowTable& rows = buf.Rows();
  for (std::int32_t l = first; l < last; ++l) {
    const std::u16string_view units = buf.LineView(l);
    std::size_t from = 0;
    if (rowBreaks) {
      for (std::int32_t i = rows.FirstRowOfLine(l); i < rows.Size() && rows[i].line == l; ++i) {
        const std::size_t at = std::size_t(std::max(rows[i].start, 0));
        // A wrap point at the very end of the text writes nothing.
        if (at == 0 || at < from || at > units.size() || (l == lastLine && at == units.size())) continue;
        text(units.data() + from, at - from);
        separator();
        from = at;
      }
    }
    text(units.data() + from, units.size() - from);
    if (l < lastLine) separator();
  }
}

// Room in out for bytes more.
Encoded MakeRoom(EncodedText& out, std::size_t bytes) {
  if (out.block.Size() - out.size >= bytes) return Encoded::Ok;
  if (out.size + bytes >= 2 * g_maxSize) return Encoded::TooLarge;
  // Room never touched costs no memory.
  std::size_t want = std::max(out.size + bytes, out.block.Size() + out.block.Size() / 2);
  return out.block.Resize(want) ? Encoded::Ok : Encoded::OutOfMemory;
}

// Writes whole lines from line on in form (UTF-8 or UTF-16) at the end of
// out, up to the line end and while they stay within budget units (at least
// one line; a line counts two units for its separator), and sets next to the
// line after them and units to their units. The piece also ends where the
// room made for the budget runs out. lone tells that UTF-8 met a surrogate
// without its partner. The line records are read once: each line's room is
// checked as it comes. A whole document goes through here a line at a time,
// so the loop keeps its state in locals and knows its form at compile time.
template <UnitForm kForm>
Encoded WriteUnitsOf(const TextBuffer& buf, std::int32_t line, std::int32_t end, std::size_t budget, bool rowBreaks,
                     LineStyle separator, EncodedText& out, bool& lone, std::int32_t& next, std::size_t& units) {
  constexpr std::size_t kPerUnit = kForm == UnitForm::Utf8 ? 3 : 2;
  if (Encoded e = MakeRoom(out, (budget + 2) * kPerUnit); e != Encoded::Ok) return e;
  // Locals, not the caller's variables: the bytes written through at could
  // alias those, and would make every line store and reload them.
  char* at = out.block.Data() + out.size;
  char* limit = out.block.Data() + out.block.Size();
  bool loneUnit = false;
  auto encode = [&](const char16_t* u, std::size_t n) {
    if (n == 0) return;
    if constexpr (kForm == UnitForm::Utf8) {
      at += EncodeUtf8Line(u, n, at, loneUnit);
    } else if constexpr (kForm == UnitForm::Utf16Le) {
      std::memcpy(at, u, n * 2);
      at += n * 2;
    } else {
      for (std::size_t i = 0; i < n; ++i, at += 2) {
        at[0] = char(u[i] >> 8);
        at[1] = char(u[i] & 0xFF);
      }
    }
  };
  // The separator's bytes, copied four at a time (a line's room always has
  // four bytes for it).
  char sepBytes[4] = {};
  std::size_t sepSize = 0;
  for (char16_t c : SeparatorUnits(separator)) {
    if (kForm == UnitForm::Utf16Be) sepBytes[sepSize++] = 0;
    sepBytes[sepSize++] = char(c);
    if (kForm == UnitForm::Utf16Le) sepBytes[sepSize++] = 0;
  }
  auto separators = [&] {
    std::memcpy(at, sepBytes, sizeof sepBytes);
    at += sepSize;
  };
  const std::int32_t lastLine = buf.LineCount() - 1;
  std::size_t written = 0;
  std::int32_t l = line;
  do {
    const LineRecord& record = buf.Line(l);
    const std::size_t length = std::size_t(record.VisibleLength());
    // Every wrap point may add a separator; UTF-8 may write past its bytes.
    const std::size_t most =
        (length + 2) * (rowBreaks ? 3 : 1) * kPerUnit + (kForm == UnitForm::Utf8 ? kEncodeUtf8LineSlack : 0);
    if (limit - at < std::ptrdiff_t(most)) {
      if (l > line) break;  // the next piece makes room for it
      out.size = std::size_t(at - out.block.Data());
      if (Encoded e = MakeRoom(out, most); e != Encoded::Ok) {
        next = l;
        lone |= loneUnit;
        return e;
      }
      at = out.block.Data() + out.size;
      limit = out.block.Data() + out.block.Size();
    }
    if (rowBreaks) {
      ForEachRun(buf, l, l + 1, rowBreaks, encode, separators);
    } else {
      // The units of a line a little further on are fetched while this one
      // is encoded (about 8% of a save of short lines).
      if (l + 16 < end) __builtin_prefetch(buf.Line(l + 16).text);
      encode(record.text, length);
      if (l < lastLine) separators();
    }
    written += length + 2;
    ++l;
  } while (l < end && written < budget);
  next = l;
  units = written;
  lone |= loneUnit;
  out.size = std::size_t(at - out.block.Data());
  return Encoded::Ok;
}

Encoded WriteUnits(const TextBuffer& buf, std::int32_t line, std::int32_t end, std::size_t budget, bool rowBreaks,
                   LineStyle separator, UnitForm form, EncodedText& out, bool& lone, std::int32_t& next,
                   std::size_t& units) {
  switch (form) {
    case UnitForm::Utf8:
      return WriteUnitsOf<UnitForm::Utf8>(buf, line, end, budget, rowBreaks, separator, out, lone, next, units);
    case UnitForm::Utf16Le:
      return WriteUnitsOf<UnitForm::Utf16Le>(buf, line, end, budget, rowBreaks, separator, out, lone, next, units);
    default:
      return WriteUnitsOf<UnitForm::Utf16Be>(buf, line, end, budget, rowBreaks, separator, out, lone, next, units);
  }
}

}  // namespace

namespace {

// The line after the piece that starts at line: whole lines up to end while
// they stay within budget units (at least one line; a line counts two units
// for its separator); units is set to their units.
std::int32_t PieceEnd(const TextBuffer& buf, std::int32_t line, std::int32_t end, std::size_t budget,
                      std::size_t& units) {
  units = 0;
  std::int32_t next = line;
  do units += std::size_t(buf.LineLength(next++)) + 2;
  while (next < end && units < budget);
  return next;
}

// What every piece of one text shares.
struct PieceJob {
  const TextBuffer& buf;
  LineStyle separator;
  WrapPoints wrapPoints;
  std::int32_t encoding;
  UnitForm form;
  bool rowBreaks;
  CodePages& pages;
};

// Encodes the piece from line on at the end of out: whole lines up to end
// while they stay within budget units (at least one line); a code page that
// cannot be encoded in pieces takes every line up to end. next is set to the
// line after the piece and units to its units. scratch holds the units a code
// page converter needs.
Encoded EncodePiece(const PieceJob& job, std::int32_t line, std::int32_t end, std::size_t budget, EncodedText& out,
                    ExtractedText& scratch, bool& usedDefault, std::int32_t& next, std::size_t& units) {
  const TextBuffer& buf = job.buf;
  if (job.form != UnitForm::CodePage)
    return WriteUnits(buf, line, end, budget, job.rowBreaks, job.separator, job.form, out, usedDefault, next, units);
  const std::int32_t lines = buf.LineCount();
  next = job.pages.EncodesInPieces(job.encoding) ? PieceEnd(buf, line, end, budget, units) : end;
  const TextPos to = next >= lines ? buf.EndPos() : TextPos{next, 0};
  if (!buf.ExtractText(scratch, TextPos{line, 0}, to, job.separator, job.wrapPoints)) return Encoded::NoText;
  const std::size_t count = std::size_t(scratch.length);
  units = count;
  if (Encoded e = MakeRoom(out, count * kMaxBytesPerUnit); e != Encoded::Ok) return e;
  if (count == 0) return Encoded::Ok;
  ConvertResult r = job.pages.FromUtf16(job.encoding, scratch.units.get(), count, out.block.Data() + out.size,
                                        out.block.Size() - out.size);
  if (!r.ok) return Encoded::Failed;
  usedDefault |= r.usedDefault;
  out.size += r.length;
  return Encoded::Ok;
}

// Hands a finished piece on: to drain when there is one, else appended to
// out. total counts the bytes of all pieces.
Encoded DeliverPiece(EncodedText& piece, EncodedText& out, std::uint64_t& total,
                     const std::function<bool(EncodedText&)>& drain) {
  total += piece.size;
  if (total >= g_maxSize) return Encoded::TooLarge;
  if (piece.size == 0) return Encoded::Ok;
  if (drain) return drain(piece) ? Encoded::Ok : Encoded::Failed;
  if (Encoded e = MakeRoom(out, piece.size); e != Encoded::Ok) return e;
  std::memcpy(out.block.Data() + out.size, piece.block.Data(), piece.size);
  out.size += piece.size;
  piece.size = 0;
  return Encoded::Ok;
}

// Lines a worker claims at most at once.
constexpr std::int64_t kMaxClaimLines = std::int64_t(1) << 18;

// The pieces encoded on workers threads at once and handed on in order on
// this one. A worker claims the next lines under the lock, as many as make
// about g_pieceUnits units by the lengths of the lines encoded so far (the
// first piece, firstEnd lines of firstUnits units, gives the first guess):
// claiming counts no units, so the workers never wait for each other's
// walks over the line records. It encodes them into a slot of its own, up
// to four times g_pieceUnits (lines much longer than the guess leave the
// rest to this thread, which encodes it in pieces as it hands the slot on),
// and marks the slot done; slots are reused once handed on, so at most
// twice as many pieces as workers are in memory. nullopt: no thread could
// be started (nothing was handed on). Converters are the platform's to keep
// apart (CodePages::FromUtf16 may run on several threads).
std::optional<Encoded> EncodeInParallel(const PieceJob& job, unsigned workers, std::int32_t firstEnd,
                                        std::size_t firstUnits, EncodedText& out, bool& usedDefault,
                                        const std::function<bool(EncodedText&)>& drain,
                                        const std::function<void(int percent)>& progress) {
  struct Slot {
    EncodedText out;
    ExtractedText scratch;
    std::int32_t end = 0;   // the lines claimed end here
    std::int32_t next = 0;  // the lines encoded end here
    std::size_t units = 0;
    bool lone = false;
    bool done = false;
    Encoded result = Encoded::Ok;
  };
  const std::size_t slotCount = std::size_t(workers) * 2;
  std::vector<Slot> slots(slotCount);
  std::mutex mutex;
  std::condition_variable changed;
  const std::int32_t lines = job.buf.LineCount();
  std::int32_t cursor = 0;
  std::size_t claimed = 0, handedOn = 0;
  // The lines and units encoded so far, for the size of the next claim.
  std::uint64_t linesSeen = std::uint64_t(firstEnd), unitsSeen = std::max<std::size_t>(firstUnits, 1);
  bool stop = false;
  auto work = [&] {
    while (true) {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [&] { return stop || cursor >= lines || claimed - handedOn < slotCount; });
      if (stop || cursor >= lines) return;
      Slot& slot = slots[claimed++ % slotCount];
      const std::int32_t first = cursor;
      const std::int64_t claim =
          std::clamp(std::int64_t(g_pieceUnits * linesSeen / unitsSeen), std::int64_t(1), kMaxClaimLines);
      cursor = std::int32_t(std::min<std::int64_t>(lines, first + claim));
      slot.end = cursor;
      lock.unlock();
      slot.out.size = 0;
      slot.units = 0;
      slot.lone = false;
      try {
        slot.result = EncodePiece(job, first, slot.end, 4 * g_pieceUnits, slot.out, slot.scratch, slot.lone,
                                  slot.next, slot.units);
      } catch (...) {
        slot.result = Encoded::OutOfMemory;  // a shortage thrown on a worker
      }
      lock.lock();
      linesSeen += std::uint64_t(slot.next - first);
      unitsSeen += slot.units;
      slot.done = true;
      changed.notify_all();
    }
  };
  // The workers stop and are joined on every way out, a shortage thrown by a
  // drain included.
  struct Workers {
    std::mutex& mutex;
    std::condition_variable& changed;
    bool& stop;
    std::vector<std::thread> threads;
    ~Workers() {
      {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
      }
      changed.notify_all();
      for (std::thread& t : threads) t.join();
    }
  } running{mutex, changed, stop, {}};
  for (unsigned i = 0; i < workers; ++i) {
    try {
      running.threads.emplace_back(work);
    } catch (const std::exception&) {
      break;  // fewer workers
    }
  }
  if (running.threads.empty()) return std::nullopt;
  std::uint64_t total = 0;
  while (true) {
    Slot& slot = slots[handedOn % slotCount];
    {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [&] { return slot.done; });
    }
    if (slot.result != Encoded::Ok) return slot.result;
    while (true) {
      usedDefault |= slot.lone;
      if (Encoded e = DeliverPiece(slot.out, out, total, drain); e != Encoded::Ok) return e;
      if (progress) progress(int(std::int64_t(slot.next) * 100 / lines));
      if (slot.next >= slot.end) break;
      // The rest of the claim, in pieces of the usual size.
      slot.lone = false;
      if (Encoded e = EncodePiece(job, slot.next, slot.end, g_pieceUnits, slot.out, slot.scratch, slot.lone,
                                  slot.next, slot.units);
          e != Encoded::Ok)
        return e;
    }
    const bool last = slot.end >= lines;
    {
      std::lock_guard<std::mutex> lock(mutex);
      slot.done = false;
      ++handedOn;
    }
    changed.notify_all();
    if (last) return Encoded::Ok;
  }
}

}  // namespace

Encoded EncodeText(const TextBuffer& buf, LineStyle separator, WrapPoints wrapPoints, std::int32_t encoding,
                   EncodedText& out, bool& usedDefault, const std::function<bool(EncodedText&)>& drain,
                   const std::function<void(int percent)>& progress) {
  CodePages& pages = *CurrentPlatform().codePages;
  const UnitForm form = FormOf(encoding, pages);
  const PieceJob job{buf, separator, wrapPoints, encoding, form, SeparatesRows(buf, wrapPoints), pages};
  const std::int32_t lines = buf.LineCount();
  out.size = 0;
  usedDefault = false;
  // Texts of more than one piece are encoded on every processor.
  const unsigned workers = g_workers ? g_workers : std::min(4u, std::thread::hardware_concurrency());
  const bool inPieces = form != UnitForm::CodePage || pages.EncodesInPieces(encoding);
  std::size_t firstUnits = 0;
  if (const std::int32_t firstEnd = PieceEnd(buf, 0, lines, g_pieceUnits, firstUnits);
      workers > 1 && inPieces && firstEnd < lines)
    if (std::optional<Encoded> e =
            EncodeInParallel(job, workers, firstEnd, firstUnits, out, usedDefault, drain, progress))
      return *e;
  ExtractedText scratch;
  std::uint64_t total = 0;  // the bytes of all pieces, drained ones too
  std::int32_t line = 0;
  while (true) {
    std::int32_t next = lines;
    std::size_t units = 0;
    const std::size_t before = out.size;
    if (Encoded e = EncodePiece(job, line, lines, g_pieceUnits, out, scratch, usedDefault, next, units);
        e != Encoded::Ok)
      return e;
    if (out.size > before) {
      total += out.size - before;
      if (total >= g_maxSize) return Encoded::TooLarge;
      if (drain && !drain(out)) return Encoded::Failed;
    }
    if (progress) progress(int(std::int64_t(next) * 100 / lines));
    if (next >= lines) break;
    line = next;
  }
  return Encoded::Ok;
}

void testing_hooks::SetEncodePieces(std::size_t pieceUnits, unsigned workers, std::uint64_t maxSize) {
  g_pieceUnits = pieceUnits ? pieceUnits : kPieceUnits;
  g_workers = workers;
  g_maxSize = maxSize ? maxSize : kMaxEncodedSize;
}

namespace {

// Whether a unit of the text is beyond ASCII (line breaks never are).
bool HasNonAscii(const TextBuffer& buf) {
  for (std::int32_t l = 0; l < buf.LineCount(); ++l) {
    const std::u16string_view units = buf.LineView(l);
    if (AsciiUnitPrefix(units.data(), units.size()) < units.size()) return true;
  }
  return false;
}

// Why a streamed write stopped before the file was replaced.
enum class Stop { None, Question, TooLarge, OutOfMemory, Failed };

Stop StopFor(Encoded e) {
  switch (e) {
    case Encoded::Ok: return Stop::None;
    case Encoded::TooLarge: return Stop::TooLarge;
    case Encoded::OutOfMemory: return Stop::OutOfMemory;
    case Encoded::Failed:
    case Encoded::NoText: break;
  }
  return Stop::Failed;
}

// The encoded text as ReplaceFileContents takes it: encoded a piece at a
// time (on every processor) and written as it comes, so a save needs no
// memory of the file's size. With ask, a character without an exact mapping
// stops the write before its piece reaches the file (the question comes
// first); the temporary file goes, the user's file was never touched. A
// write in place asks for the size first: then the whole text is encoded
// into memory before anything is written.
class EncodedWrite {
 public:
  EncodedWrite(const TextBuffer& buf, LineStyle separator, WrapPoints wrapPoints, std::int32_t encoding, bool ask,
               std::function<void(int)> progress)
      : buf_(buf), separator_(separator), wrapPoints_(wrapPoints), encoding_(encoding), ask_(ask),
        progress_(std::move(progress)) {}

  StreamedContents Contents() {
    return {[this](std::uint64_t& size) { return Size(size); }, [this](File& file) { return Write(file); }};
  }
  Stop stop() const { return stop_; }

 private:
  FileError Stopped(Stop why) {
    stop_ = why;
    return FileError{ECANCELED, std::strerror(ECANCELED)};
  }
  FileError Size(std::uint64_t& size) {
    bool usedDefault = false;
    if (Encoded e = EncodeText(buf_, separator_, wrapPoints_, encoding_, whole_, usedDefault, {}, progress_);
        e != Encoded::Ok)
      return Stopped(StopFor(e));
    if (usedDefault && ask_) return Stopped(Stop::Question);
    // Never write an empty file because the text could not be encoded.
    if (whole_.size == 0) return Stopped(Stop::Failed);
    encoded_ = true;
    size = whole_.size;
    return {};
  }
  FileError Write(File& file) {
    if (encoded_) return file.Write(whole_.block.Data(), whole_.size);
    FileError error;
    bool usedDefault = false;
    std::uint64_t written = 0;
    auto drain = [&](EncodedText& piece) {
      if (usedDefault && ask_) {
        stop_ = Stop::Question;
        return false;
      }
      error = file.Write(piece.block.Data(), piece.size);
      written += piece.size;
      piece.size = 0;
      return !error;
    };
    EncodedText piece;
    Encoded e = EncodeText(buf_, separator_, wrapPoints_, encoding_, piece, usedDefault, drain, progress_);
    if (error) return error;
    if (stop_ != Stop::None) return Stopped(stop_);
    if (e != Encoded::Ok) return Stopped(StopFor(e));
    if (written == 0) return Stopped(Stop::Failed);
    return {};
  }

  const TextBuffer& buf_;
  LineStyle separator_;
  WrapPoints wrapPoints_;
  std::int32_t encoding_;
  bool ask_;
  std::function<void(int)> progress_;
  Stop stop_ = Stop::None;
  EncodedText whole_;  // a write in place: the whole text
  bool encoded_ = false;
};

// Puts encoded contents on the disk: over the user's file, or as a new copy.
using PutContents = std::function<FileError(const StreamedContents& contents, FileReplaceOptions& options)>;

// Tells env.copies of a copy that holds work; nothing is thrown.
void TellCopyWritten(const WriteEnvironment& env, CopyKind kind, const std::string& document,
                     const std::string& title, const std::string& copy, std::int32_t encoding,
                     std::int32_t copyEncoding) {
  if (!env.copies) return;
  try {
    RecoverableCopy entry{kind, copy, document, title, 0, 0, encoding, copyEncoding};
    FileInfo info;
    if (!CurrentPlatform().files->Stat(copy, info)) {
      entry.timeNs = info.mtimeNs;
      entry.size = info.size;
    }
    env.copies->CopyWritten(entry);
  } catch (const std::exception&) {
    // The copy is on the disk; only the list of copies lacks it.
  }
}

std::int32_t ResolvedEncoding(std::int32_t encoding) {
  return encoding == kEncodingAnsi ? CurrentPlatform().codePages->AnsiCodePage() : encoding;
}

bool WriteEncoded(CMyEditDoc& doc, const std::string& path, WriteMode mode, const WriteEnvironment& env,
                  const PutContents& put) {
  const bool silent = mode == WriteMode::Silent;
  InteractionOrUser asked(env.interaction, env.status);
  Interaction& ui = *asked;
  // The status bar shows the save from its start to its end, whichever way it
  // ends; a silent copy shows none.
  struct Progress {
    Interaction* ui;
    std::string text;
    void operator()(int percent) const {
      if (ui) ui->Progress(text, percent);
    }
    ~Progress() {
      if (ui) ui->ProgressDone();
    }
  } progress{silent ? nullptr : &ui, std::string(LoadString(ids::kSaving))};
  progress(0);
  // Memory that runs out on the way is reported and fails the call.
  return ReportingShortage(ui, [&]() -> bool {
    doc.saveCancelled = false;
    const TextBuffer& buf = doc.Buffer();
    CodePages& pages = *CurrentPlatform().codePages;
    FileSystem& fs = *CurrentPlatform().files;
    // The contents of an empty text: the signature alone.
    const StreamedContents nothing{[](std::uint64_t& size) {
                                     size = 0;
                                     return FileError{};
                                   },
                                   [](File&) { return FileError{}; }};
    std::int32_t encoding = ResolvedEncoding(doc.encoding);
    const bool empty = buf.LineCount() == 1 && buf.LineLength(0) == 0;
    // Silent writes never ask: characters without a mapping become '?'.
    bool lossy = silent;
    // Code pages that lacked a character: choosing one again would only bring
    // the same question back, so it counts as cancelling.
    std::vector<std::int32_t> lacking;
    while (true) {
      std::string_view head;
      if (encoding == kEncodingUtf16Le) head = "\xFF\xFE";
      if (encoding == kEncodingUtf16Be) head = "\xFE\xFF";
      if (encoding == kEncodingUtf8) {
        bool sign = false;
        switch (env.bom) {
          // Detection takes the text for UTF-8 when it holds a character beyond ASCII.
          case BomPolicy::WhenNeeded:
            sign = !HasNonAscii(buf);
            break;
          case BomPolicy::Always: sign = true; break;
          case BomPolicy::Never: sign = false; break;
          case BomPolicy::Keep: sign = doc.utf8Signature; break;
        }
        if (sign) head = "\xEF\xBB\xBF";
      }
      FileReplaceOptions options{head, fs.NewFileMode()};  // a new document: the user's usual permissions
      EncodedWrite write(buf, doc.lineStyle, HardBreaks(env), encoding, !lossy, std::cref(progress));
      FileError e = put(empty ? nothing : write.Contents(), options);
      if (!e) break;
      switch (write.stop()) {
        case Stop::None: ReportFileError(ui, path, e); return false;
        case Stop::TooLarge: ShowTooLarge(ui); return false;
        case Stop::OutOfMemory:
          if (!silent) ReportOutOfMemory(ui);
          return false;
        case Stop::Failed:
          if (!silent) PlainFileOperationFailed(ui);
          return false;
        case Stop::Question: break;
      }
      // A character without an exact mapping would be written as '?': ask
      // before anything is written. UTF-8 counts too: a lone surrogate has no
      // UTF-8 form.
      lacking.push_back(encoding);
      // The question is no part of the writing: the status bar drops the
      // progress while it is asked (a write that goes on shows it again).
      ui.ProgressDone();
      std::string q = FormatString(LoadString(ids::kCharactersMayBeLostQuestion), {path});
      Answer a = ui.Message(ids::kCharactersMayBeLostQuestion, q, Buttons::YesNoCancel, Icon::Question).answer;
      if (a == Answer::No) {
        lossy = true;
        continue;
      }
      std::optional<CodePage> chosen;
      if (a == Answer::Yes && env.chooser) chosen = env.chooser->ChooseEncoding(CodePage(encoding));
      if (chosen) encoding = chosen->Resolved(pages);
      if (!chosen || std::find(lacking.begin(), lacking.end(), encoding) != lacking.end()) {
        doc.saveCancelled = true;
        return false;
      }
    }
    if (encoding != doc.encoding) {
      doc.encoding = encoding;
      if (env.activeDocument && env.status) env.status->Refresh(doc);
    }
    return true;
  });
}

}  // namespace

bool WriteDocumentFile(CMyEditDoc& doc, const std::string& path, WriteMode mode, const WriteEnvironment& env) {
  FileSystem& fs = *CurrentPlatform().files;
  return WriteEncoded(doc, path, mode, env, [&](const StreamedContents& contents, FileReplaceOptions& options) {
    options.markInPlaceWrites = true;
    if (env.copies) {
      options.inPlaceWrite = [&](const UnfinishedSave& save, bool begun) {
        if (begun) TellCopyWritten(env, CopyKind::UnfinishedSave, path, std::string(), save.copy, 0, 0);
        else env.copies->CopyResolved(save.copy);
      };
    }
    return ReplaceFileContents(fs, path, contents, options);
  });
}

bool WriteRecoverableCopy(CMyEditDoc& doc, const std::string& name, CopyKind kind, std::int32_t copyEncoding,
                          const WriteEnvironment& env, std::string& placed) {
  if (name.empty()) return false;
  FileSystem& fs = *CurrentPlatform().files;
  const std::int32_t encoding = doc.encoding;
  const bool cancelled = doc.saveCancelled;
  if (copyEncoding != 0) doc.encoding = copyEncoding;
  WriteEnvironment quiet = env;
  quiet.status = nullptr;
  const bool ok = WriteEncoded(doc, name, WriteMode::Silent, quiet,
                               [&](const StreamedContents& contents, FileReplaceOptions& options) {
                                 options.newFileMode = 0600;  // the user's work, for the user alone
                                 return WriteNewCopy(fs, name, contents, options, placed);
                               });
  const std::int32_t written = ResolvedEncoding(doc.encoding);
  doc.encoding = encoding;
  doc.saveCancelled = cancelled;
  if (ok) {
    const bool untitled = doc.PathName().empty();
    TellCopyWritten(env, kind, doc.PathName(), untitled ? TitleWithoutMarker(doc.Title()) : std::string(), placed,
                    ResolvedEncoding(encoding), written);
  }
  return ok;
}

std::string SafeComponent(std::string s) {
  for (char& c : s)
    if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20) c = '_';
  if (s.empty() || s == "." || s == "..") return std::string(1, '_');
  return s;
}

std::string NamePart(const std::string& name) {
  std::size_t cut = name.find_last_of("\\/:");
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

std::string BackupDirectory(const SaveSettings& settings) {
  if (settings.backupDir.empty()) return settings.defaultBackupDir;
  std::string dir = ExpandEnvironmentReferences(settings.backupDir, *CurrentPlatform().system);
  while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  return dir;
}

void PrepareBackupDirectory(const SaveSettings& settings) {
  if (!settings.backupDir.empty() || settings.defaultBackupDir.empty()) return;
  FileSystem& fs = *CurrentPlatform().files;
  FileInfo info;
  if (fs.StatNoFollow(settings.defaultBackupDir, info) || info.kind != FileKind::Missing) return;
  // Backups hold the user's texts: the folder is the user's alone.
  if (!fs.MakeDirectories(settings.defaultBackupDir)) fs.SetMode(settings.defaultBackupDir, 0700);
}

std::string BackupFileName(const SaveSettings& settings, const std::string& fileName, const std::string& displayPath,
                           const std::string& extension, const LocalTime& now, bool createDirs) {
  std::string dir = BackupDirectory(settings);
  // The default folder gathers the backups of every folder: each has its own
  // subfolder there, so that two a.txt never share a backup.
  if (settings.backupDirname || settings.backupDir.empty()) {
    std::size_t cut = displayPath.find_last_of('\\');
    if (cut == std::string::npos) cut = displayPath.find_last_of('/');
    std::string sub = cut == std::string::npos ? std::string() : displayPath.substr(0, cut);
    dir = path::Join(dir, SafeComponent(sub));
    if (createDirs) CurrentPlatform().files->MakeDirectories(dir);
  }
  std::string name = path::Join(dir, SafeComponent(fileName));
  if (settings.backupDatetime) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, ".%04d%02d%02d_ %02d%02d%02d", now.year % 10000, now.month % 100,
                  now.day % 100, now.hour % 100, now.minute % 100, now.second % 100);
    name.append(stamp);
  }
  return name + extension;
}

namespace {

// Whether the backup name target had to go elsewhere for the first time in
// this run: the user hears of each name once, whichever save (and thread)
// met it.
bool FirstDiversion(const std::string& target) {
  static std::mutex mutex;
  static std::set<std::string> names;
  std::lock_guard<std::mutex> lock(mutex);
  return names.insert(target).second;
}

// Copies source (info) to the backup name target, or beside it when the name
// is held by something that is not a plain file of the user's; false when no
// backup was written.
bool CopyToBackup(const std::string& source, const FileInfo& info, const std::string& target, Interaction* ui) {
  std::string placed;
  if (CopyToNewFile(*CurrentPlatform().files, source, target, info.mode & 0777, placed)) return false;
  if (placed != target && ui && FirstDiversion(target)) {
    ui->Message(ids::kBackupNameTaken, FormatString(LoadString(ids::kBackupNameTaken), {target, placed}),
                Buttons::Ok, Icon::Warning);
  }
  return true;
}

}  // namespace

bool MakeBackup(const SaveSettings& settings, const std::string& sourceFile, std::string fileName,
                std::string extension, const std::string& displayPath, bool remote, Interaction* ui) {
  if (sourceFile.empty()) return false;
  Platform& platform = CurrentPlatform();
  FileSystem& fs = *platform.files;
  FileInfo info;
  if (fs.Stat(sourceFile, info) || info.kind != FileKind::Regular) return false;  // nothing to back up
  if (fileName.empty()) fileName = NamePart(sourceFile);
  if (extension.empty()) extension = settings.backupExtension;
  const bool haveDir = !BackupDirectory(settings).empty();
  std::string target;
  bool ok = false;
  // Beside the file; a failure is silent.
  if (!haveDir && !remote) return CopyToBackup(sourceFile, info, sourceFile + extension, ui);
  if (haveDir) {
    PrepareBackupDirectory(settings);
    target = BackupFileName(settings, fileName, displayPath, extension, platform.clock->Now(), true);
    ok = CopyToBackup(sourceFile, info, target, ui);
    std::string dir = path::DirName(target);
    FileInfo d;
    if (!ok && ui && !fs.Stat(dir, d) && d.kind == FileKind::Missing) {
      std::string q = FormatString(LoadString(ids::kBackupFolderMissingQuestion), {dir});
      if (ui->Message(ids::kBackupFolderMissingQuestion, q, Buttons::YesNo, Icon::Stop).answer == Answer::Yes) {
        fs.MakeDirectories(dir);
        ok = CopyToBackup(sourceFile, info, target, ui);
      }
    }
    if (!remote) return ok;
  }
  if (!ok && ui) {
    // A remote file has no other copy on this machine: tell the user.
    std::string q = FormatString(LoadString(ids::kBackupFailedQuestion), {displayPath, target});
    // Yes: the user changes the backup options, then the backup is tried once more.
    if (ui->Message(ids::kBackupFailedQuestion, q, Buttons::YesNo, Icon::Stop).answer == Answer::Yes &&
        BackupOptionsEditor())
      if (std::optional<SaveSettings> changed = BackupOptionsEditor()())
        return MakeBackup(*changed, sourceFile, fileName, extension, displayPath, remote, nullptr);
  }
  return ok;
}

std::function<std::optional<SaveSettings>()>& BackupOptionsEditor() {
  static std::function<std::optional<SaveSettings>()> editor;
  return editor;
}

std::string TempFileName(const CMyEditDoc& doc, const SaveSettings& settings) {
  std::string base;
  if (!doc.PathName().empty() && !doc.remote) {
    base = doc.PathName();
  } else if (doc.PathName().empty()) {
    std::string dir = BackupDirectory(settings);
    if (dir.empty()) return {};
    base = path::Join(dir, SafeComponent(TitleWithoutMarker(doc.Title())));
  } else {
    return {};
  }
  // The copy this document already writes to stays its name.
  if (!doc.tempCopyPath.empty() && doc.tempCopyPath.rfind(base, 0) == 0) return doc.tempCopyPath;
  return FreeTempName(base);
}

std::string FreeTempName(const std::string& base) {
  FileSystem& fs = *CurrentPlatform().files;
  for (int n = 0; n < 1000; ++n) {
    std::string name = base;
    if (n > 0) name.append(".").append(std::to_string(n));
    name.append(".tmp");
    // A dangling symbolic link is no free name: a copy written there would
    // create the file it points to.
    FileInfo info;
    if (!fs.StatNoFollow(name, info) && info.kind == FileKind::Missing) return name;
  }
  return {};
}

std::int32_t AutoSaveIntervalTenths(std::int32_t autoSave, std::int32_t autoSaveDec) {
  autoSave = std::clamp(autoSave, 0, 100);
  autoSaveDec = std::clamp(autoSaveDec, 0, 9);
  return autoSave * 10 + autoSaveDec;
}

void ParseAutoSaveText(const std::string& input, std::int32_t& autoSave, std::int32_t& autoSaveDec) {
  std::string text = input.substr(0, 9);
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::int64_t whole = 0;
  bool negative = i < text.size() && text[i] == '-';
  if (negative || (i < text.size() && text[i] == '+')) ++i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') whole = std::min<std::int64_t>(whole * 10 + (text[i++] - '0'), 1000);
  std::int32_t tenths = 0;
  if (i < text.size() && (text[i] == '.' || text[i] == ',') && i + 1 < text.size() && text[i + 1] >= '0' &&
      text[i + 1] <= '9')
    tenths = text[i + 1] - '0';  // later digits are cut off, not rounded
  if (negative) {
    whole = 0;
    tenths = 0;
  }
  if (whole >= 100) {
    whole = 100;
    tenths = 0;
  }
  autoSave = std::int32_t(whole);
  autoSaveDec = tenths;
}

}  // namespace kastrell
