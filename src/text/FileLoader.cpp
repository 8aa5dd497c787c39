#include "text/FileLoader.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <exception>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/Busy.h"
#include "platform/CodePages.h"
#include "platform/Diagnostics.h"
#include "platform/FileSystem.h"
#include "platform/LargeBuffer.h"
#include "platform/Platform.h"
#include "platform/PlatformInteraction.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "platform/SystemInfo.h"
#include "platform/Utf.h"
#include "text/EarlyLoad.h"
#include "text/Encoding.h"
#include "text/FileErrors.h"

namespace kastrell {

namespace {

// The test hooks: set while no load runs, read by every load.
std::atomic<testing_hooks::ByteAllocator> g_alloc{nullptr};

// Every large block of a load comes from here (the tests' hook may refuse it).
bool AllocateBlock(LargeBuffer& block, std::size_t bytes) {
  return AllocationAllowed(g_alloc, bytes) && block.Allocate(bytes);
}

// A number of megabytes with "," between groups of three digits.
std::string Megabytes(std::uint64_t bytes) {
  std::string digits = std::to_string(bytes / (1024 * 1024));
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// Asks one of the loading questions, with the batch note and the remembered
// Shift answer while a batch runs.
Answer AskBatched(Interaction& ui, unsigned id, std::string text, LoadBatch* batch,
                  BatchAnswer LoadBatch::*remembered) {
  return ui.Ask(MessageRequest{id, std::move(text), Buttons::YesNoCancel, Icon::Question, {}, {}},
                batch ? &(batch->*remembered) : nullptr)
      .answer;
}

// Units of a UTF-16 file used in place: big-endian ones are swapped.
void SwapUnits(char* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) std::swap(bytes[2 * i], bytes[2 * i + 1]);
}

bool IsUtf16(std::int32_t cp) { return cp == kEncodingUtf16Le || cp == kEncodingUtf16Be; }

bool AllAscii(const char* bytes, std::size_t size) { return AsciiPrefixLength(bytes, size) == size; }

// Whether code page cp decodes every byte below 0x80 to the same unit, so
// that ASCII text decoded once as UTF-8 is already decoded in cp too.
bool AsciiTransparent(CodePages& pages, std::int32_t cp) {
  if (cp == kEncodingUtf8) return true;
  char ascii[128];
  char16_t units[128];
  for (int i = 0; i < 128; ++i) ascii[i] = char(i);
  ConvertResult r = pages.ToUtf16(cp, ascii, 128, DecodeMode::Strict, units, 128);
  if (!r.ok || r.length != 128) return false;
  for (int i = 0; i < 128; ++i)
    if (units[i] != char16_t(i)) return false;
  return true;
}

// Converts size bytes into UTF-16 units in out (count + 1 units, the last one
// 0); a block already in out is used when it is large enough. Returns false
// when the conversion reports invalid input (or the code page cannot be
// converted); outOfMemory tells a failed allocation.
bool Convert(std::int32_t cp, const char* bytes, std::size_t size, DecodeMode mode, LargeBuffer& out,
             std::size_t& count, bool& outOfMemory) {
  CodePages& pages = *CurrentPlatform().codePages;
  outOfMemory = false;
  // Most code pages need at most one unit per byte: try that first, so a
  // large file is converted in one pass.
  std::size_t capacity = size + 1;
  if (out.Size() < capacity * sizeof(char16_t) && !AllocateBlock(out, capacity * sizeof(char16_t))) {
    outOfMemory = true;
    return false;
  }
  ConvertResult r = pages.ToUtf16(cp, bytes, size, mode, out.As<char16_t>(), capacity - 1);
  if (!r.ok && r.overflow) {
    ConvertResult need = pages.ToUtf16(cp, bytes, size, mode, nullptr, 0);
    if (!need.ok) return false;
    capacity = need.length + 1;
    if (!AllocateBlock(out, capacity * sizeof(char16_t))) {
      outOfMemory = true;
      return false;
    }
    r = pages.ToUtf16(cp, bytes, size, mode, out.As<char16_t>(), capacity - 1);
  }
  if (!r.ok) return false;
  out.As<char16_t>()[r.length] = 0;
  count = r.length;
  return true;
}

// A stretch of the text decoded and split into lines on its own. A large
// UTF-8 file is cut after line feeds into one piece per processor; each piece
// is decoded into the block of units at its own byte offset (UTF-16 never has
// more units than UTF-8 has bytes), so no piece waits for the length of
// another, and the few units between pieces are left unused.
struct TextPiece {
  const char* bytes = nullptr;
  std::size_t size = 0;
  char16_t* units = nullptr;
  std::size_t count = 0;
  BreakCounts breaks;
  bool ok = false;
  LineRecord* records = nullptr;  // where its lines go
  std::int64_t lines = 0;         // how many
  std::int64_t written = 0;       // how many the line pass wrote
  // Its line feeds, noted as it was decoded (see kPairFlag); endsKnown
  // tells that every one was noted and its guessed terminator written.
  LargeBuffer ends;
  std::size_t endCount = 0;
  bool endsKnown = false;
};

TextPiece MakePiece(const char* bytes, std::size_t size, char16_t* units = nullptr, std::size_t count = 0) {
  TextPiece piece;
  piece.bytes = bytes;
  piece.size = size;
  piece.units = units;
  piece.count = count;
  return piece;
}

std::atomic<std::size_t> g_pieceLimit{0};  // testing: the most pieces (0: one per processor)
std::atomic<bool> g_lineFeedNotes{true};   // testing: false finds the lines by reading the units
std::atomic<std::size_t> g_pieceBytes{std::size_t(4) << 20};  // the least bytes a piece is worth

// The pieces size bytes are worth: one per processor, each of some megabytes.
std::size_t PieceCount(std::size_t size) {
  const std::size_t limit = g_pieceLimit;
  std::size_t want = limit ? limit : std::max(1u, std::thread::hardware_concurrency());
  return std::min<std::size_t>({want, 16, std::max<std::size_t>(1, size / std::max<std::size_t>(1, g_pieceBytes))});
}

// Runs work(i) for every i below n: 0 on this thread, the others each on a
// thread of its own (on this one too when no thread can be had).
template <class Work>
void RunPieces(std::size_t n, const Work& work) {
  struct Joiner {
    std::vector<std::thread> threads;
    ~Joiner() {
      for (std::thread& t : threads) t.join();
    }
  } joiner;
  // Nothing here may throw past the work: a load's unwritten records must
  // all be written. Without a thread (or the memory to hold one) the work
  // runs here.
  for (std::size_t i = 1; i < n; ++i) {
    try {
      joiner.threads.emplace_back([&work, i] { work(i); });
    } catch (const std::exception&) {
      work(i);
    }
  }
  work(0);
}

// Where to cut a text of count units (bytes or UTF-16 units) into at most
// want pieces: after line feeds, after a CR LF where one is near, so that a
// CR LF text splits between its lines. Returns where each piece ends; a text
// too small or without line feeds stays one piece.
template <class Unit>
std::vector<std::size_t> CutsAfterLineFeeds(const Unit* text, std::size_t count, std::size_t want) {
  std::vector<std::size_t> ends;
  const Unit* const end = text + count;
  std::size_t start = 0;
  for (std::size_t k = 1; k < want; ++k) {
    const Unit* lf = std::find(text + std::max(start, count / want * k), end, Unit('\n'));
    // A CR LF a little further on is worth the walk.
    for (const Unit* probe = lf; probe != end && probe - lf < 65536; probe = std::find(probe + 1, end, Unit('\n'))) {
      if (probe > text && probe[-1] == Unit('\r')) {
        lf = probe;
        break;
      }
    }
    if (lf == end || std::size_t(lf - text) + 1 >= count) break;
    start = std::size_t(lf - text) + 1;
    ends.push_back(start);
  }
  ends.push_back(count);
  return ends;
}

// The bytes of a UTF-8 text in pieces, to be decoded each on its own.
std::vector<TextPiece> BytePieces(const char* bytes, std::size_t size) {
  std::vector<TextPiece> pieces;
  std::size_t start = 0;
  for (std::size_t end : CutsAfterLineFeeds(bytes, size, PieceCount(size))) {
    pieces.push_back(MakePiece(bytes + start, end - start));
    start = end;
  }
  return pieces;
}

// A decoded text in pieces, to be counted and split each on its own.
std::vector<TextPiece> UnitPieces(char16_t* units, std::size_t count) {
  std::vector<TextPiece> pieces;
  std::size_t start = 0;
  for (std::size_t end : CutsAfterLineFeeds(units, count, PieceCount(count * sizeof(char16_t)))) {
    pieces.push_back(MakePiece(nullptr, 0, units + start, end - start));
    start = end;
  }
  return pieces;
}

// Moves the pieces' units together behind the first piece's, which makes
// them one piece (a line may then run across the old cuts).
void JoinPieces(std::vector<TextPiece>& pieces) {
  TextPiece& first = pieces[0];
  for (std::size_t p = 1; p < pieces.size(); ++p) {
    std::memmove(first.units + first.count, pieces[p].units, pieces[p].count * sizeof(char16_t));
    first.count += pieces[p].count;
    first.breaks.cr += pieces[p].breaks.cr;
    first.breaks.lf += pieces[p].breaks.lf;
    first.breaks.crlf += pieces[p].breaks.crlf;
    first.breaks.nul += pieces[p].breaks.nul;
    first.size += pieces[p].size;
  }
  pieces.resize(1);
  first.units[first.count] = 0;
}

// Whether every piece but the last ends with a line break of style, so that
// each piece's lines are its own.
bool PiecesEndLines(const std::vector<TextPiece>& pieces, LineStyle style) {
  for (std::size_t p = 0; p + 1 < pieces.size(); ++p) {
    const TextPiece& piece = pieces[p];
    // Every piece but the last ends with the line feed it was cut after.
    if (style == LineStyle::Mac) return false;
    if (style == LineStyle::Pc && (piece.count < 2 || piece.units[piece.count - 2] != u'\r')) return false;
  }
  return true;
}

// Writes a new line record. A load writes hundreds of megabytes of records
// that nothing reads before the load ends: stores that bypass the caches save
// reading each cache line in before it is overwritten, and keep the units
// being split in the caches. StoresDone makes them visible.
#if defined(__SSE2__) && defined(__x86_64__)
static_assert(sizeof(LineRecord) % 8 == 0 && alignof(LineRecord) >= 8);
inline void StoreRecord(LineRecord* to, const LineRecord& rec) {
  long long words[sizeof(LineRecord) / 8];
  std::memcpy(words, &rec, sizeof rec);
  auto* out = reinterpret_cast<long long*>(to);
  for (std::size_t k = 0; k < sizeof(LineRecord) / 8; ++k) _mm_stream_si64(out + k, words[k]);
}
inline void StoresDone() { _mm_sfence(); }
#else
inline void StoreRecord(LineRecord* to, const LineRecord& rec) { *to = rec; }
inline void StoresDone() {}
#endif

// Writes a piece's line records in order, moving the progress every 202
// lines. Millions of lines go through Append, which calls nothing but the
// rare progress.
template <class Progress>
struct RecordWriter {
  RecordWriter(TextPiece& piece, const Progress& progress)
      : record(piece.records), end(piece.records + piece.lines), progress(progress) {}
  // Writes the record of the length units at text (its terminator follows
  // them); progressAt goes to the progress. False when the piece's records
  // are all written.
  bool Append(char16_t* text, std::size_t length, std::size_t progressAt) {
    if (record == end) return false;
    LineRecord rec;
    rec.text = text;
    rec.length = std::int32_t(length + 1);
    rec.capacity = rec.length;
    rec.storeInBlock = 1;
    StoreRecord(record++, rec);
    if (--untilProgress == 0) [[unlikely]] {
      untilProgress = 202;
      progress(progressAt);
    }
    return true;
  }
  std::int64_t Written(const TextPiece& piece) const { return record - piece.records; }

  LineRecord* record;
  LineRecord* const end;
  const Progress& progress;
  int untilProgress = 202;
};

// The line feeds of a UTF-8 text are noted by the decoder, which writes the
// terminator each line will most likely get (over the CR of a CR LF, else
// over the LF) while the units are in the caches, so that a text that breaks
// at CR LF (or at LF) has its lines cut from the notes alone, without reading
// its units again. Units whose guess was wrong are put back (PutBackLineEnds,
// SplitAtNotedEnds) before anything else reads them.
constexpr std::uint32_t kPairFlag = LineFeedNotes::kAfterCr;

// Puts back the units the guesses of the piece's notes overwrote.
void PutBackLineEnds(char16_t* base, TextPiece& piece) {
  const auto* notes = piece.ends.As<const std::uint32_t>();
  for (std::size_t k = 0; k < piece.endCount; ++k) {
    const std::uint32_t at = notes[k] & ~kPairFlag;
    if (notes[k] & kPairFlag) base[at - 1] = u'\r';
    else base[at] = u'\n';
  }
  piece.endCount = 0;
  piece.endsKnown = false;
}

// Decodes a UTF-8 piece into its units (at piece.units, in the block at
// base), noting its line feeds when room for the notes can be had. False
// when the bytes are not strict UTF-8.
bool DecodeUtf8Piece(TextPiece& piece, char16_t* base) {
  piece.endCount = 0;
  // A note holds a unit's index in 31 bits. Room for a line feed every eight
  // bytes is more than text has; a text of shorter lines fills it and has
  // its lines found by reading the units.
  const std::size_t first = std::size_t(piece.units - base);
  const std::size_t capacity = piece.size / 8 + 64;
  const std::size_t room = capacity * sizeof(std::uint32_t);
  piece.endsKnown = g_lineFeedNotes && first + piece.size < kPairFlag && AllocationAllowed(g_alloc, room) &&
                    piece.ends.Allocate(room);
  if (!piece.endsKnown)
    return Utf8ToUtf16Counting(piece.bytes, piece.size, piece.units, piece.count, piece.breaks);
  LineFeedNotes notes;
  notes.notes = piece.ends.As<std::uint32_t>();
  notes.capacity = capacity;
  notes.first = std::uint32_t(first);
  const bool ok = Utf8ToUtf16Counting(piece.bytes, piece.size, piece.units, piece.count, piece.breaks, notes);
  piece.endCount = notes.count;
  // Notes that missed a line feed are no use: their guesses go.
  if (ok && std::int64_t(notes.count) != piece.breaks.lf) PutBackLineEnds(base, piece);
  return ok;
}

// Whether every piece has its line feeds noted and all but the last end with
// a break of style (PC or Unix) at their last unit, so that each piece's
// lines can be cut from its own notes.
bool NotesEndLines(const std::vector<TextPiece>& pieces, const char16_t* base, LineStyle style) {
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    const TextPiece& piece = pieces[p];
    if (!piece.endsKnown) return false;
    if (p + 1 == pieces.size()) break;
    if (piece.endCount == 0) return false;
    const std::uint32_t lastNote = piece.ends.As<const std::uint32_t>()[piece.endCount - 1];
    if ((lastNote & ~kPairFlag) + 1 != std::size_t(piece.units - base) + piece.count) return false;
    if (style == LineStyle::Pc && !(lastNote & kPairFlag)) return false;
  }
  return true;
}

// Writes the records of the piece's lines from its notes, as SplitLines does
// from its units, for a text that breaks at CR LF (PC) or LF (Unix). The few
// guesses that are wrong for the style are put right on the way: a lone LF of
// a PC text is part of its line; a CR LF of a Unix text ends its line at the
// LF.
template <class Progress>
std::int64_t SplitAtNotedEnds(TextPiece& piece, char16_t* base, LineStyle style, bool last,
                              const Progress& progress) {
  RecordWriter<Progress> records(piece, progress);
  const std::size_t pieceStart = std::size_t(piece.units - base);
  std::size_t lineStart = pieceStart;
  auto append = [&](std::size_t end) {
    return records.Append(base + lineStart, end - lineStart, end - pieceStart);
  };
  const auto* notes = piece.ends.As<const std::uint32_t>();
  bool full = false;
  for (std::size_t k = 0; k < piece.endCount && !full; ++k) {
    const std::size_t at = notes[k] & ~kPairFlag;
    const bool pair = notes[k] & kPairFlag;
    if (style == LineStyle::Pc) {
      if (!pair) {
        base[at] = u'\n';
        continue;
      }
      full = !append(at - 1);
    } else {
      if (pair) {
        base[at - 1] = u'\r';
        base[at] = 0;
      }
      full = !append(at);
    }
    lineStart = at + 1;
  }
  if (!full && last) {
    base[pieceStart + piece.count] = 0;
    append(pieceStart + piece.count);  // the last line, empty after a final separator
  }
  StoresDone();
  return records.Written(piece);
}

// Writes the records of the piece's lines: one for each break of style and,
// for the last piece, one for the text after the last break. Each points into
// the units, its separator's first unit overwritten by the terminating 0.
// progress(unit) is called every 202 lines. Returns the records written,
// never more than piece.lines. kPc: the breaks are CR LF (sepUnit is CR);
// else sepUnit alone. Millions of lines go through the loop, which keeps its
// state in locals and calls nothing but the rare progress.
template <bool kPc, class Progress>
std::int64_t SplitLinesOf(TextPiece& piece, char16_t sepUnit, bool last, const Progress& progress) {
  char16_t* const units = piece.units;
  const std::size_t count = piece.count;
  RecordWriter<Progress> records(piece, progress);
  std::size_t lineStart = 0;
  auto append = [&](std::size_t end) {
    if (!records.Append(units + lineStart, end - lineStart, end)) return false;
    units[end] = 0;
    return true;
  };
  // A break of the style at i: CR LF for PC (its CR at i), else the unit.
  auto atBreak = [&](std::size_t i) {
    if constexpr (kPc) {
      if (i + 1 >= count || units[i + 1] != u'\n') return true;
    }
    if (!append(i)) return false;
    lineStart = i + (kPc ? 2 : 1);
    return true;
  };
  std::size_t i = 0;
  bool full = false;
#if defined(__SSE2__)
  // Sixteen units a step; each separator unit of the step's mask is handled
  // in turn, so a line costs no new search.
  const __m128i sep = _mm_set1_epi16(short(sepUnit));
  for (; i + 16 <= count && !full; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i + 8));
    for (unsigned m = unsigned(_mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(a, sep), _mm_cmpeq_epi16(b, sep))));
         m != 0; m &= m - 1) {
      if (!atBreak(i + std::size_t(__builtin_ctz(m)))) {
        full = true;
        break;
      }
    }
  }
#endif
  for (; i < count && !full; ++i)
    if (units[i] == sepUnit && !atBreak(i)) full = true;
  if (!full && last) append(count);  // the last line, empty after a final separator
  StoresDone();
  return records.Written(piece);
}

template <class Progress>
std::int64_t SplitLines(TextPiece& piece, LineStyle style, bool last, const Progress& progress) {
  if (style == LineStyle::Pc) return SplitLinesOf<true>(piece, u'\r', last, progress);
  return SplitLinesOf<false>(piece, style == LineStyle::Unix ? u'\n' : u'\r', last, progress);
}

// Converts a text in code page cp (which decodes in pieces) piece by piece in
// parallel, each piece into the block of units at its byte offset, counting
// each piece's line breaks while its units are fresh. Returns false when the
// text is invalid in cp; outOfMemory tells a failed allocation, tooMany that
// a piece needed more units than it has bytes (then the caller converts the
// text whole).
bool ConvertInPieces(std::int32_t cp, const char* bytes, std::size_t size, DecodeMode mode, LargeBuffer& out,
                     std::vector<TextPiece>& pieces, bool& outOfMemory, bool& tooMany) {
  CodePages& pages = *CurrentPlatform().codePages;
  outOfMemory = tooMany = false;
  if (out.Size() < (size + 1) * sizeof(char16_t) && !AllocateBlock(out, (size + 1) * sizeof(char16_t))) {
    outOfMemory = true;
    return false;
  }
  pieces = BytePieces(bytes, size);
  char16_t* const base = out.As<char16_t>();
  std::vector<ConvertResult> results(pieces.size());
  RunPieces(pieces.size(), [&](std::size_t i) {
    TextPiece& piece = pieces[i];
    piece.units = base + (piece.bytes - bytes);
    try {
      results[i] = pages.ToUtf16(cp, piece.bytes, piece.size, mode, piece.units, piece.size);
    } catch (const std::exception&) {
      results[i] = ConvertResult();
      results[i].overflow = true;  // converted again, whole, on the loading thread
    }
    piece.ok = results[i].ok;
    if (!piece.ok) return;
    piece.count = results[i].length;
    piece.breaks = CountLineBreaks(piece.units, piece.count);
  });
  for (const ConvertResult& r : results) tooMany |= r.overflow;
  if (tooMany) return false;
  for (const TextPiece& piece : pieces)
    if (!piece.ok) return false;
  pieces.back().units[pieces.back().count] = 0;
  return true;
}

}  // namespace

namespace testing_hooks {
void SetLoadPieces(std::size_t most, std::size_t leastBytes) {
  g_pieceLimit = most;
  g_pieceBytes = leastBytes ? leastBytes : std::size_t(4) << 20;
}
void SetLineFeedNotes(bool on) { g_lineFeedNotes = on; }
}  // namespace testing_hooks

char* AllocateDecodeBuffer(std::size_t size) {
  if (!AllocationAllowed(g_alloc, size + 3)) return nullptr;
  auto* p = static_cast<char*>(std::malloc(size + 3));
  if (p) std::memset(p + size, 0, 3);
  return p;
}

bool ReadWholeStream(Interaction& ui, File& file, std::size_t expected, const std::string& name, LargeBuffer& bytes,
                     std::size_t& size, std::size_t limit) {
  bytes.Release();
  size = 0;
  // One read fills a buffer of the expected size; a stream that goes on is
  // grown by half again, at least 64 KB, never past the limit.
  std::size_t capacity = std::min(expected, limit);
  if (capacity == 0) capacity = std::min<std::size_t>(65536, limit);
  if (!AllocateBlock(bytes, capacity + 3)) {
    ReportOutOfMemory(ui);
    return false;
  }
  std::size_t total = 0;
  // A large file is read in pieces at their offsets, in parallel: each thread
  // faults in its part of the block as it copies. Reads then go on from the
  // end of what was read.
  bool positional = false;
  if (const std::size_t n = PieceCount(capacity); n > 1) {
    struct Part {
      std::size_t from = 0, size = 0, got = 0;
      FileError error;
    };
    std::vector<Part> parts(n);
    for (std::size_t i = 0; i < n; ++i) {
      parts[i].from = capacity / n * i;
      parts[i].size = (i + 1 == n ? capacity : capacity / n * (i + 1)) - parts[i].from;
    }
    RunPieces(n, [&](std::size_t i) {
      Part& part = parts[i];
      PrefaultForWriting(bytes.Data() + part.from, part.size);
      try {
        while (part.got < part.size) {
          std::size_t got = 0;
          part.error =
              file.ReadAt(part.from + part.got, bytes.Data() + part.from + part.got, part.size - part.got, got);
          if (part.error || got == 0) break;
          part.got += got;
        }
      } catch (const std::exception&) {
        part.error = FileError{ENOMEM, {}};  // the error's text could not be had
      }
    });
    // A file that cannot be read at offsets is read in order from its start
    // (its position has not moved).
    positional = !(parts[0].error && parts[0].error.code == ENOSYS);
    if (positional) {
      // What was read runs to the first part that came short (the file ended
      // there, or shrank while it was read).
      for (const Part& part : parts) {
        if (part.error) {
          ReportFileError(ui, name, part.error);
          return false;
        }
        total += part.got;
        if (part.got < part.size) break;
      }
      if (total < capacity) {
        std::memset(bytes.Data() + total, 0, 3);
        size = total;
        return true;
      }
    }
  }
  auto read = [&](void* into, std::size_t want, std::size_t& got) {
    return positional ? file.ReadAt(total, into, want, got) : file.Read(into, want, got);
  };
  char probe[65536];
  if (total < capacity) PrefaultForWriting(bytes.Data() + total, capacity - total);
  for (;;) {
    std::size_t got = 0;
    if (total < capacity) {
      if (FileError e = read(bytes.Data() + total, capacity - total, got)) {
        ReportFileError(ui, name, e);
        return false;
      }
      if (got == 0) break;
      total += got;
      continue;
    }
    // The buffer is full: only a stream that goes on makes it grow.
    if (FileError e = read(probe, sizeof probe, got)) {
      ReportFileError(ui, name, e);
      return false;
    }
    if (got == 0) break;
    if (got > limit - total) {
      ui.Message(ids::kFileTooLarge, Buttons::Ok, Icon::Stop);
      return false;
    }
    std::size_t grown = std::min(limit, std::max(total + got, capacity + std::max<std::size_t>(capacity / 2, 65536)));
    // A large block grows with mremap: its pages move, nothing is copied.
    if (!AllocationAllowed(g_alloc, grown + 3) || !bytes.Resize(grown + 3)) {
      bytes.Release();
      ReportOutOfMemory(ui);
      return false;
    }
    std::memcpy(bytes.Data() + total, probe, got);
    capacity = grown;
    total += got;
  }
  std::memset(bytes.Data() + total, 0, 3);
  size = total;
  return true;
}

bool ReadWholeStream(Interaction& ui, File& file, std::size_t expected, const std::string& name, char*& bytes,
                     std::size_t& size, std::size_t limit) {
  bytes = nullptr;
  LargeBuffer block;
  if (!ReadWholeStream(ui, file, expected, name, block, size, limit)) return false;
  bytes = AllocateDecodeBuffer(size);
  if (!bytes) {
    ReportOutOfMemory(ui);
    return false;
  }
  std::memcpy(bytes, block.Data(), size);
  return true;
}

namespace testing_hooks {
void SetLoadAllocator(ByteAllocator alloc) { g_alloc = alloc; }
}  // namespace testing_hooks

bool DecodeText(CMyEditDoc& doc, char* rawBytes, std::size_t size, const std::string& displayName,
                const LoadEnvironment& env) {
  LargeBuffer bytes;
  bytes.AdoptMalloc(rawBytes, size + 3);
  return DecodeText(doc, std::move(bytes), size, displayName, env);
}

bool DecodeText(CMyEditDoc& doc, LargeBuffer bytes, std::size_t size, const std::string& displayName,
                const LoadEnvironment& env) {
  InteractionOrUser asked(env.interaction, env.status);
  Interaction& ui = *asked;
  CodePages& pages = *CurrentPlatform().codePages;
  const std::int32_t ansi = pages.AnsiCodePage();
  const LoadSettings& settings = env.settings;

  std::int32_t encoding = ansi;
  // The decoded text: either the byte block itself (UTF-16) or a new block.
  LargeBuffer unitsBlock;
  char16_t* units = nullptr;
  std::size_t count = 0;

  auto useUtf16InPlace = [&](std::int32_t cp) {
    encoding = cp;
    count = size / 2;
    if (cp == kEncodingUtf16Be) SwapUnits(bytes.Data(), count);
    unitsBlock = std::move(bytes);
    units = unitsBlock.As<char16_t>();
    units[count] = 0;  // the buffer has room: size + 3 bytes
  };
  const auto* b = bytes.As<const unsigned char>();
  const bool hasUtf8Bom = size >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF;

  bool detectedUtf16 = false;
  // Text that decodes strictly as UTF-8 with at least one multi-byte sequence
  // is exactly what the UTF-8 detection accepts, so the first pass over the
  // bytes both detects and decodes; pure ASCII comes out of it decoded too.
  // It also counts the line breaks, and a large text is decoded in pieces in
  // parallel.
  bool decodedAsUtf8 = false, asciiOnly = false;
  std::vector<TextPiece> pieces;
  auto tryUtf8 = [&] {
    if (size == 0 || !pages.IsValidCodePage(kEncodingUtf8)) return true;
    if (!AllocateBlock(unitsBlock, (size + 1) * sizeof(char16_t))) return false;
    pieces = BytePieces(bytes.Data(), size);
    char16_t* const base = unitsBlock.As<char16_t>();
    RunPieces(pieces.size(), [&](std::size_t i) {
      TextPiece& piece = pieces[i];
      piece.units = base + (piece.bytes - bytes.Data());
      piece.ok = DecodeUtf8Piece(piece, base);
    });
    std::size_t total = 0;
    for (const TextPiece& piece : pieces) {
      if (!piece.ok) return true;
      total += piece.count;
    }
    asciiOnly = total == size && !hasUtf8Bom;
    decodedAsUtf8 = !asciiOnly;
    return true;
  };
  if (std::int32_t forced = env.encoding.number; forced != 0) {
    encoding = forced;
  } else if (size >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
    encoding = kEncodingUtf16Le;
    detectedUtf16 = true;
  } else if (size >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
    encoding = kEncodingUtf16Be;
    detectedUtf16 = true;
  } else if (!tryUtf8()) {
    ReportOutOfMemory(ui);
    return false;
  } else if (decodedAsUtf8) {
    encoding = kEncodingUtf8;
    doc.utf8Signature = hasUtf8Bom;
  } else if (Utf8Detection u = asciiOnly ? Utf8Detection{}
                                         : DetectUtf8(bytes.Data(), size, pages.IsValidCodePage(kEncodingUtf8));
             u.isUtf8) {
    encoding = kEncodingUtf8;
    doc.utf8Signature = u.hasSignature;
  } else {
    std::int32_t setting = settings.encoding;
    if (setting == 0)
      encoding = ansi;
    else if (setting == kEncodingUtf8)
      encoding = asciiOnly || AllAscii(bytes.Data(), size) ? kEncodingUtf8 : ansi;
    else
      encoding = setting;
  }
  if (!detectedUtf16) {
    // A code page that cannot be converted here (a stale setting, say) falls
    // back to the system code page rather than failing every load.
    if (!IsUtf16(encoding) && !pages.IsValidCodePage(encoding)) encoding = ansi;
    if (encoding == kEncodingUtf8 && hasUtf8Bom) doc.utf8Signature = true;  // a save keeps the signature
  }

  // Strict unless the encoding arrived at is UTF-8; a code page chosen after
  // the question is decoded with the same strictness. UTF-16 is strict about
  // an odd last byte, which has no unit to go into.
  DecodeMode current = encoding == kEncodingUtf8 ? DecodeMode::Lenient : DecodeMode::Strict;
  // The code pages that failed: choosing one of them again would only bring
  // the same question back, so it ends the load as cancelled.
  std::vector<std::int32_t> failed;
  // The first pass decoded the text already: as UTF-8, or as ASCII that this
  // code page reads the same way.
  const bool decoded = !IsUtf16(encoding) && (decodedAsUtf8 || (asciiOnly && AsciiTransparent(pages, encoding)));
  if (!decoded) pieces.clear();
  // Converts the bytes in encoding with the current strictness: in parallel
  // pieces where the code page allows it, else whole.
  enum class Outcome { Done, Invalid, OutOfMemory };
  auto convert = [&] {
    bool outOfMemory = false;
    if (pages.DecodesInPieces(encoding) && PieceCount(size) > 1) {
      bool tooMany = false;
      if (ConvertInPieces(encoding, bytes.Data(), size, current, unitsBlock, pieces, outOfMemory, tooMany))
        return Outcome::Done;
      pieces.clear();
      if (outOfMemory) return Outcome::OutOfMemory;
      if (!tooMany) return Outcome::Invalid;
    }
    if (Convert(encoding, bytes.Data(), size, current, unitsBlock, count, outOfMemory)) {
      units = unitsBlock.As<char16_t>();
      return Outcome::Done;
    }
    return outOfMemory ? Outcome::OutOfMemory : Outcome::Invalid;
  };
  while (!decoded) {
    if (IsUtf16(encoding)) {
      if (size % 2 == 0 || current == DecodeMode::Lenient) {
        useUtf16InPlace(encoding);
        break;
      }
    } else if (size == 0) {
      if (!AllocateBlock(unitsBlock, sizeof(char16_t))) {
        ReportOutOfMemory(ui);
        return false;
      }
      unitsBlock.As<char16_t>()[0] = 0;
      count = 0;
      units = unitsBlock.As<char16_t>();
      break;
    } else if (Outcome o = convert(); o == Outcome::Done) {
      break;  // the bytes are no longer needed; their block becomes the line array
    } else if (o == Outcome::OutOfMemory || current == DecodeMode::Lenient) {
      ReportOutOfMemory(ui);
      return false;
    }
    failed.push_back(encoding);
    std::string question = FormatString(LoadString(ids::kCharactersMayBeLostQuestion), {displayName});
    Answer a = AskBatched(ui, ids::kCharactersMayBeLostQuestion, question, env.batch, &LoadBatch::decodeAnswer);
    if (a == Answer::No) {
      current = DecodeMode::Lenient;
      continue;
    }
    if (a != Answer::Yes) return false;
    std::optional<CodePage> chosen = env.chooser ? env.chooser->ChooseEncoding(CodePage(encoding)) : std::nullopt;
    if (!chosen) return false;
    encoding = chosen->number == 0 ? ansi : chosen->number;
    if (std::find(failed.begin(), failed.end(), encoding) != failed.end()) return false;
  }

  // A text decoded otherwise is cut into pieces now, and its line breaks
  // counted in parallel.
  if (pieces.empty()) {
    pieces = UnitPieces(units, count);
    RunPieces(pieces.size(), [&](std::size_t i) { pieces[i].breaks = CountLineBreaks(pieces[i].units, pieces[i].count); });
  }
  // A signature (of UTF-8, or one that came through a forced encoding) never
  // reaches the text.
  if (pieces[0].count > 0 && pieces[0].units[0] == 0xFEFF) {
    ++pieces[0].units;
    --pieces[0].count;
  }
  count = 0;
  for (const TextPiece& piece : pieces) count += piece.count;

  LoadStatus noStatus;
  LoadStatus& status = env.status ? *env.status : noStatus;
  const std::string progressText(LoadString(ids::kLoading));
  ui.Progress(progressText, 0);
  status.SuspendLineCount(true);
  auto endStatus = [&] {
    ui.ProgressDone();
    status.SuspendLineCount(false);
  };

  LineStyle style = settings.pcFormat;
  bool mixed = false;
  TextBuffer fresh;
  if (count > 0) {
    BreakCounts all;
    for (const TextPiece& piece : pieces) {
      all.cr += piece.breaks.cr;
      all.lf += piece.breaks.lf;
      all.crlf += piece.breaks.crlf;
      all.nul += piece.breaks.nul;
    }
    LineSeparatorDetection d = ClassifyLineBreaks(all, settings.pcFormat);
    style = d.style;
    mixed = d.mixed;
    // Lines are cut from the notes of a UTF-8 text when it breaks at CR LF
    // or LF and stays as it is; otherwise the guessed terminators go.
    char16_t* const unitsBase = unitsBlock.As<char16_t>();
    const bool fromNotes = (style == LineStyle::Pc || style == LineStyle::Unix) &&
                           !(settings.checkInvalidCrLf && mixed) && NotesEndLines(pieces, unitsBase, style);
    if (!fromNotes)
      for (TextPiece& piece : pieces)
        if (piece.endsKnown) PutBackLineEnds(unitsBase, piece);
    // A piece's lines are its own only when it ends with a break of the
    // style; otherwise (and before a repair) the text becomes one piece.
    if (!fromNotes && pieces.size() > 1 &&
        (!PiecesEndLines(pieces, style) || (settings.checkInvalidCrLf && mixed)))
      JoinPieces(pieces);
    if (settings.checkInvalidCrLf && mixed) {
      std::string question(LoadString(ids::kInvalidLineBreaksQuestion));
      if (!displayName.empty()) question += "\r\n\r\n" + displayName;
      Answer a = AskBatched(ui, ids::kInvalidLineBreaksQuestion, question, env.batch, &LoadBatch::lineBreakAnswer);
      if (a == Answer::Cancel) {
        endStatus();
        return false;
      }
      if (a == Answer::Yes) {
        RepairResult repaired;
        if (RepairLineBreaks(pieces[0].units, pieces[0].count, repaired)) {
          unitsBlock.AdoptMalloc(reinterpret_cast<char*>(repaired.units), (repaired.count + 1) * sizeof(char16_t));
          pieces[0].units = repaired.units;
          pieces[0].count = repaired.count;
        } else if (repaired.outOfMemory) {
          endStatus();
          ReportOutOfMemory(ui);
          return false;
        }
        style = LineStyle::Pc;
        d = DetectLineSeparator(pieces[0].units, pieces[0].count, settings.pcFormat);
        mixed = false;
      }
    }
    const std::int64_t breaks = BreaksOfStyle(d, style);
    // Reserve the exact line count so the array is allocated once, in the
    // block of the bytes when they were converted: its pages are faulted in.
    // The records are written in place, each piece's into its own stretch.
    LineRecord* records = nullptr;
    if (fresh.SetLineCount(0) && fresh.ReserveLineCapacity(breaks + 1, bytes))
      records = fresh.AppendUnwrittenLines(std::int32_t(breaks + 1));
    bytes.Release();
    if (!records) {
      endStatus();
      ReportOutOfMemory(ui);
      return false;
    }
    for (TextPiece& piece : pieces) {
      piece.records = records;
      piece.lines = pieces.size() == 1 ? breaks : BreaksOfStyle(ClassifyLineBreaks(piece.breaks, style), style);
      records += piece.lines;
    }
    ++pieces.back().lines;  // the text after the last break
    const std::size_t firstCount = pieces[0].count;
    RunPieces(pieces.size(), [&](std::size_t i) {
      // The first piece is this thread's: it moves the progress, as far as
      // it has come through its own units (the pieces go at about one pace).
      // Nothing may throw out of the pass with records unwritten, and the
      // progress is only a display.
      auto progress = [&](std::size_t end) {
        if (i != 0) return;
        try {
          ui.Progress(progressText, int(std::min<std::uint64_t>(99, std::uint64_t(end) * 100 / firstCount)));
        } catch (const std::exception&) {
        }
      };
      const bool last = i + 1 == pieces.size();
      PrefaultForWriting(pieces[i].records, std::size_t(pieces[i].lines) * sizeof(LineRecord));
      if (fromNotes) {
        pieces[i].written = SplitAtNotedEnds(pieces[i], unitsBase, style, last, progress);
      } else {
        pieces[i].written = SplitLines(pieces[i], style, last, progress);
      }
    });
    for (const TextPiece& piece : pieces) {
      if (piece.written != piece.lines) {
        // Records the pass did not write hold garbage: no line may point anywhere.
        fresh.SetLineCount(0);
        endStatus();
        ui.UnexpectedError("load: the lines found differ from the line breaks counted");
        return false;
      }
    }
    fresh.AdoptStoreBlock(std::make_shared<LargeBuffer>(std::move(unitsBlock)));
  }

  doc.Buffer().SwapLines(fresh);
  endStatus();
  doc.encoding = encoding;
  doc.lineStyle = style;
  doc.mixedLineBreaks = mixed;
  if (env.activeDocument) status.Refresh(doc);
  return true;
}

bool LoadFile(CMyEditDoc& doc, const std::string& path, const std::string& displayName,
              const LoadEnvironment& env) {
  // Memory that runs out on the way is reported and fails the call.
  InteractionOrUser asked(env.interaction, env.status);
  Interaction& ui = *asked;
  return ReportingShortage(ui, [&]() -> bool {
    ScopedModalOperation busy;
    Platform& platform = CurrentPlatform();
    FileSystem& fs = *platform.files;
    const std::string& name = displayName.empty() ? path : displayName;

    if (env.remote && env.remote->IsRemotePath(path)) {
      std::string cache;
      if (!CreateRemoteCopy(ui, cache)) return false;
      bool ok = env.remote->Download(path, cache, doc) && LoadFile(doc, cache, path, env);
      if (!ok) {
        // A failed download leaves nothing behind; a kept copy stays the document's.
        fs.Remove(cache);
      } else if (!env.settings.backupRemote) {
        fs.Remove(cache);
        doc.remoteCachePath.clear();
      } else {
        // A reload replaces the copy kept before.
        if (!doc.remoteCachePath.empty() && doc.remoteCachePath != cache) fs.Remove(doc.remoteCachePath);
        doc.remoteCachePath = cache;
      }
      if (env.settings.disconnect) env.remote->Disconnect(path);
      return ok;
    }

    FileInfo info;
    if (FileError e = fs.Stat(path, info)) {
      ReportFileError(ui, name, e);
      return false;
    }
    if (info.kind == FileKind::Directory || info.kind == FileKind::Other) {
      // Reading a FIFO or a device would block or never end.
      ReportFileError(ui, name, FileError{EINVAL, std::string(LoadString(ids::kNotRegularFile))});
      return false;
    }
    // The file named on the command line may have been loaded already, while
    // the window was being built.
    if (TakeEarlyLoad(doc, path, info, env)) return true;

    bool unwritable = static_cast<bool>(fs.CheckWritable(path));
    std::unique_ptr<File> file;
    if (FileError e = fs.OpenRead(path, file)) {
      ReportFileError(ui, name, e);
      return false;
    }
    if (info.kind == FileKind::Missing) fs.Stat(path, info);  // created since the first look
    if (info.size >= 0x7FFFFFFFull) {
      ui.Message(ids::kFileTooLarge, Buttons::Ok, Icon::Stop);
      return false;
    }
    std::uint64_t available = platform.system->AvailableMemory();
    if (info.size > 0x2000000ull && info.size > available / 4) {
      std::string text = FormatString(LoadString(ids::kLowMemoryQuestion),
                                      {Megabytes(available), Megabytes(available / 4), Megabytes(info.size)});
      MessageResult r = ui.Message(ids::kLowMemoryQuestion, text, Buttons::YesNo, Icon::Warning);
      if (r.answer != Answer::Yes) return false;
    }

    // The size is only a hint: the file is read to its end.
    LargeBuffer bytes;
    std::size_t total = 0;
    if (!ReadWholeStream(ui, *file, std::size_t(info.size), name, bytes, total)) return false;
    file->Close();

    const bool wasModified = doc.IsModified();
    doc.SetModified(true);
    if (!DecodeText(doc, std::move(bytes), total, name, env)) {
      doc.SetModified(wasModified);
      return false;
    }
    if (unwritable) {
      doc.readOnly = true;
      doc.readOnlyBecauseUnwritable = true;
    }
    const TextBuffer& buf = doc.Buffer();
    doc.logFile = buf.LineView(0) == u".LOG";
    doc.SetFileStamp(info);
    // A loaded or reloaded text starts a new history, unmodified.
    doc.Edits().ResetHistory();
    return true;
  });
}

}  // namespace kastrell
