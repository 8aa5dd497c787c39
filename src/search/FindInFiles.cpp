#include "search/FindInFiles.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "platform/Path.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "platform/Utf.h"
#include "text/Encoding.h"
#include "text/TextBuffer.h"
#include "text/UnitScan.h"

namespace kastrell {

namespace {

constexpr char16_t kCR = u'\r';
constexpr char16_t kLF = u'\n';
// Bytes read from a file at a time; most files fit in one read.
constexpr std::size_t kReadBytes = std::size_t(4) << 20;

bool IsWildcard(std::u16string_view item) { return item.find_first_of(u"*?") != std::u16string_view::npos; }

// Matching "*" and "?" over UTF-16 names, ignoring case; backtracking only to
// the last "*", so the work stays linear in practice.
bool GlobMatch(std::u16string_view pattern, std::u16string_view name) {
  const char16_t* upper = UpperCaseTable();
  std::size_t p = 0, n = 0, starP = std::u16string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == u'*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && (pattern[p] == u'?' || upper[pattern[p]] == upper[name[n]])) {
      ++p;
      ++n;
    } else if (starP != std::u16string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

bool ContainsIgnoringCase(std::u16string_view hay, std::u16string_view needle) {
  if (needle.empty()) return true;
  const char16_t* upper = UpperCaseTable();
  for (std::size_t i = 0; i + needle.size() <= hay.size(); ++i) {
    std::size_t k = 0;
    while (k < needle.size() && upper[hay[i + k]] == upper[needle[k]]) ++k;
    if (k == needle.size()) return true;
  }
  return false;
}

// A name for the output line: CR and LF would break the line in two.
std::u16string ShownName(std::u16string name) {
  std::replace_if(name.begin(), name.end(), [](char16_t c) { return c == kCR || c == kLF; }, u'?');
  return name;
}

void AppendNumber(std::u16string& out, std::int64_t v) {
  char digits[24];
  const auto r = std::to_chars(digits, digits + sizeof digits, v);
  out.append(digits, r.ptr);
}

// Rewrites lone CR, lone LF and CR CR LF as CR LF and U+0000 as a space, as
// the loader repairs a text, over a stream of pieces: up to two CRs at the end
// of a piece wait for the next one. Runs without such units are copied whole.
class BreakNormalizer {
 public:
  void Push(const char16_t* u, std::size_t n, bool final, std::u16string& out) {
    std::u16string joined;
    if (!held_.empty()) {
      joined = held_;
      joined.append(u, n);
      held_.clear();
      u = joined.data();
      n = joined.size();
    }
    static constexpr char16_t kSpecial[] = {kCR, kLF, 0};
    out.reserve(out.size() + n + 16);
    std::size_t i = 0;
    while (i < n) {
      const std::size_t k = i + FindAnyUnit(u + i, n - i, kSpecial, 3);
      out.append(u + i, k - i);
      if (k == n) break;
      if (u[k] == 0) {
        std::size_t end = k + 1;
        while (end < n && u[end] == 0) ++end;
        out.append(end - k, u' ');
        i = end;
        continue;
      }
      if (u[k] == kCR) {
        // Wait for the units that decide what this CR is.
        if (!final && (k + 1 == n || (k + 2 == n && u[k + 1] == kCR))) {
          held_.assign(u + k, n - k);
          return;
        }
        if (k + 1 < n && u[k + 1] == kLF) i = k + 2;
        else if (k + 2 < n && u[k + 1] == kCR && u[k + 2] == kLF) i = k + 3;
        else i = k + 1;
      } else {
        i = k + 1;
      }
      out += u"\r\n";
    }
  }

 private:
  std::u16string held_;
};

}  // namespace

std::vector<std::u16string> SplitFindInFilesList(std::u16string_view list) {
  std::vector<std::u16string> items;
  std::size_t i = 0;
  while (i <= list.size()) {
    std::size_t semi = list.find(u';', i);
    if (semi == std::u16string_view::npos) semi = list.size();
    std::u16string item(list.substr(i, semi - i));
    if (!item.empty()) items.push_back(std::move(item));
    i = semi + 1;
    while (i < list.size() && list[i] == u' ') ++i;
  }
  return items;
}

bool WildcardMatchesName(std::u16string_view pattern, std::u16string_view name) {
  if (pattern == u"*.*") return true;
  return GlobMatch(pattern, name);
}

bool ExcludeMatchesPath(std::u16string_view item, std::u16string_view path) {
  if (!IsWildcard(item)) return ContainsIgnoringCase(path, item);
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find(u'/', start);
    if (slash == std::u16string_view::npos) slash = path.size();
    const std::u16string_view part = path.substr(start, slash - start);
    if (!part.empty() && GlobMatch(item, part)) return true;
    start = slash + 1;
  }
  return false;
}

std::u16string FindInFilesHeader() {
  return u"---------- " + LoadStringU16(ids::kFindInFilesTitle) + u" ----------";
}

std::u16string FindInFilesEndLine(std::uint64_t matches, bool cancelled) {
  if (cancelled) return LoadStringU16(ids::kCancelledByUser);
  std::string n = std::to_string(matches);
  return Utf8ToUtf16(FormatString(LoadString(ids::kFoundCount), {n}));
}

// ---- One text ---------------------------------------------------------------

// The search of one text fed in pieces. The window holds the units not yet
// searched and a little context before them; what lies before is dropped,
// after its line breaks were counted and the head of the current line kept.
class FindInFiles::TextSearch {
 public:
  TextSearch(FindInFiles& owner, std::u16string_view name, std::string path, std::u16string delimiters)
      : owner_(owner), path_(std::move(path)), delimiters_(std::move(delimiters)),
        matcher_(Query(owner.settings_, delimiters_), owner.program_) {
    prefix_ = u"\"" + ShownName(std::u16string(name)) + u"\"(";
    matcher_.SetKeepGoing([this] { return !owner_.sink_.Cancelled(); });
  }

  // False: the search of this text ended early (cancelled, budget spent).
  bool Feed(std::u16string_view units) {
    if (ended_) return false;
    win_.append(units);
    return Fed();
  }
  // Decoded units, their line breaks repaired on the way into the window.
  bool Feed(BreakNormalizer& normalizer, std::u16string_view units, bool last) {
    if (ended_) return false;
    normalizer.Push(units.data(), units.size(), last, win_);
    return Fed();
  }
  bool Finish() { return !ended_ && Run(true); }

 private:
  bool Fed() {
    if (win_.size() < pos_ + owner_.pieceUnits_ + owner_.overlap_) return true;
    if (!Run(false)) return false;
    Compact();
    return true;
  }

  static SearchQuery Query(const FindInFilesSettings& s, std::u16string_view delimiters) {
    SearchQuery q;
    q.text = s.text;
    q.matchCase = s.matchCase;
    q.wholeWord = s.wholeWord && !s.regex;
    q.regex = s.regex;
    q.delimiters = delimiters;
    return q;
  }

  bool Run(bool final) {
    const std::size_t size = win_.size();
    const std::size_t safe = final ? size : (size > owner_.overlap_ ? size - owner_.overlap_ : 0);
    for (;;) {
      if (owner_.sink_.Cancelled()) return End();
      if (skipLine_) {
        const std::size_t from = std::min(pos_, size);
        const char16_t lf = kLF;
        const std::size_t i = from + FindAnyUnit(win_.data() + from, size - from, &lf, 1);
        if (i == size) {
          pos_ = size;
          return true;
        }
        pos_ = i + 1;
        skipLine_ = false;
      }
      if (pos_ > safe || (pos_ == safe && !final)) return true;
      const TextHit hit = matcher_.FindIn(win_, pos_, size);
      if (hit.status == SearchStatus::TooComplex) {
        owner_.ErrorLine(path_, LoadString(ids::kRegexTooComplex));
        return End();
      }
      if (hit.status != SearchStatus::Found && hit.status != SearchStatus::NotFound) return End();
      if (hit.status == SearchStatus::NotFound) {
        pos_ = std::max(pos_, safe);
        return true;
      }
      if (!final && hit.start >= safe) {
        // It may run on into the next piece: found again with it.
        pos_ = hit.start;
        return true;
      }
      Report(hit);
      if (owner_.settings_.duplicates) {
        // An empty match goes on one unit later (over a whole line break).
        pos_ = hit.length ? hit.start + hit.length : hit.start + (win_[hit.start] == kCR ? 2 : 1);
      } else {
        pos_ = hit.length ? hit.start + hit.length - 1 : hit.start;
        skipLine_ = true;
      }
    }
  }

  bool End() {
    ended_ = true;
    return false;
  }

  void CountTo(std::uint64_t abs) {
    std::size_t i = std::size_t(counted_ - base_);
    const std::size_t end = std::size_t(abs - base_);
    const char16_t lf = kLF;
    while (i < end) {
      i += FindAnyUnit(win_.data() + i, end - i, &lf, 1);
      if (i == end) break;
      ++line_;
      lineStart_ = base_ + i + 1;
      lineHead_.clear();
      ++i;
    }
    counted_ = abs;
  }

  // The first units of the current line, up to its break.
  std::u16string LineText() const {
    std::u16string text;
    const std::size_t want = kFindInFilesLineText + 1;
    std::size_t from = 0;
    if (lineStart_ < base_) {
      text = lineHead_;
      from = std::size_t(lineStart_ + text.size() - base_);
    } else {
      from = std::size_t(lineStart_ - base_);
    }
    if (text.size() < want && from < win_.size()) text.append(win_, from, want - text.size());
    const std::size_t brk = text.find_first_of(u"\r\n");
    if (brk != std::u16string::npos) text.resize(brk);
    if (text.size() > kFindInFilesLineText) {
      text.resize(kFindInFilesLineText);
      // Never half of a surrogate pair.
      if (text.back() >= 0xD800 && text.back() <= 0xDBFF) text.pop_back();
    }
    return text;
  }

  void Report(const TextHit& hit) {
    const std::uint64_t abs = base_ + hit.start;
    CountTo(abs);
    FindInFilesLine out;
    out.hasLocation = true;
    out.file = path_;
    out.line = std::int64_t(line_) + 1;
    out.column = std::int64_t(abs - lineStart_) + 1;
    out.text = prefix_;
    AppendNumber(out.text, out.line);
    out.text += u',';
    AppendNumber(out.text, out.column);
    out.text += u"):";
    if (std::int64_t(line_) != lastReported_) {
      out.text += LineText();
      lastReported_ = std::int64_t(line_);
    }
    ++owner_.matches_;
    owner_.sink_.Line(std::move(out));
  }

  // Drops what the search has passed, keeping two units of context before
  // the next start: "^" looks for a whole CR LF, whole words and "\b" at one.
  void Compact() {
    const std::size_t keep = pos_ > 2 ? std::min(pos_ - 2, win_.size()) : 0;
    if (keep == 0) return;
    CountTo(base_ + keep);
    if (lineStart_ < base_ + keep) {
      const std::size_t want = kFindInFilesLineText + 1;
      if (lineStart_ >= base_) {
        lineHead_.assign(win_, std::size_t(lineStart_ - base_), want);
      } else if (lineHead_.size() < want) {
        const std::size_t from = std::size_t(lineStart_ + lineHead_.size() - base_);
        if (from < win_.size()) lineHead_.append(win_, from, want - lineHead_.size());
      }
    }
    win_.erase(0, keep);
    base_ += keep;
    pos_ -= keep;
  }

  FindInFiles& owner_;
  std::string path_;
  std::u16string delimiters_;
  TextMatcher matcher_;
  std::u16string prefix_;
  std::u16string win_;
  std::uint64_t base_ = 0;     // the offset of win_[0] in the text
  std::size_t pos_ = 0;        // where the next search starts, in win_
  bool skipLine_ = false;      // go on at the next line start first
  bool ended_ = false;
  std::uint64_t line_ = 0;     // 0-based line of counted_
  std::uint64_t counted_ = 0;  // breaks are counted up to this offset
  std::uint64_t lineStart_ = 0;
  std::u16string lineHead_;    // the current line's first units, once they left win_
  std::int64_t lastReported_ = -1;
};

// ---- The search -------------------------------------------------------------

FindInFiles::FindInFiles(const FindInFilesSettings& settings, FindInFilesDecoding decoding,
                         DelimitersOfFile delimitersOf, FindInFilesSink& sink, FileSystem& files)
    : settings_(settings), decoding_(decoding), delimitersOf_(std::move(delimitersOf)), sink_(sink), fs_(files) {}

FindInFiles::~FindInFiles() = default;

bool FindInFiles::Prepare() {
  if (prepared_) return usable_;
  prepared_ = true;
  if (settings_.text.empty()) return usable_ = false;
  if (settings_.regex && !RegexCompile(program_, settings_.text, true)) return usable_ = false;
  for (auto& item : SplitFindInFilesList(settings_.exclude)) excludes_.push_back(std::move(item));
  // A plain ASCII find text can be looked for in the bytes first: a file
  // whose bytes lack it cannot match. Not when a unit could come from
  // something else (a space from NUL, a line break from another break) or,
  // ignoring case, when a letter has a case twin beyond ASCII.
  if (!settings_.regex) {
    const char16_t* upper = UpperCaseTable();
    bool ok = true;
    for (char16_t u : settings_.text) {
      if (u >= 0x80 || u == u' ' || u == kCR || u == kLF) ok = false;
      for (std::uint32_t v = 0x80; ok && !settings_.matchCase && v < 0x10000; ++v)
        if (upper[v] == upper[u]) ok = false;
      if (!ok) break;
      byteNeedle_ += char(u);
    }
    if (!ok) byteNeedle_.clear();
  }
  return usable_ = true;
}

void FindInFiles::ErrorLine(const std::string& path, std::string_view reason) {
  FindInFilesLine line;
  line.text = u"Error! - " + ShownName(Utf8ToUtf16(path));
  if (!reason.empty()) line.text += u" - " + Utf8ToUtf16(reason);
  sink_.Line(std::move(line));
}

bool FindInFiles::Excluded(const std::string& path) const {
  if (excludes_.empty()) return false;
  const std::u16string p = Utf8ToUtf16(path);
  return std::any_of(excludes_.begin(), excludes_.end(),
                     [&](const std::u16string& item) { return ExcludeMatchesPath(item, p); });
}

void FindInFiles::SearchFolderTree() {
  if (!Prepare()) return;
  std::string folder = Utf16ToUtf8(settings_.folder);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  for (const std::u16string& pattern : SplitFindInFilesList(settings_.fileTypes)) {
    if (sink_.Cancelled()) return;
    WalkFolder(folder, pattern, settings_.subfolders);
  }
}

void FindInFiles::SearchFolderFiles(const std::string& folder) {
  if (Prepare()) WalkFolder(folder, u"*.*", false);
}

void FindInFiles::WalkFolder(const std::string& folder, std::u16string_view pattern, bool recurse) {
  sink_.Progress(folder, files_);
  std::vector<DirEntry> entries;
  if (fs_.ListDirectory(folder, entries)) {
    ErrorLine(folder);
    return;
  }
  // Sorted by name (bytes), so that results come in a stable order.
  std::sort(entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  for (const DirEntry& e : entries) {
    if (sink_.Cancelled()) return;
    // A FIFO, socket or device is never opened; a link to a file reports
    // its target's kind.
    if (e.kind != FileKind::Regular) continue;
    if (!WildcardMatchesName(pattern, Utf8ToUtf16(e.name))) continue;
    const std::string path = path::Join(folder, e.name);
    if (!Excluded(path)) SearchFile(path);
  }
  if (!recurse) return;
  for (const DirEntry& e : entries) {
    if (sink_.Cancelled()) return;
    if (e.kind != FileKind::Directory) continue;
    const std::string path = path::Join(folder, e.name);
    // A link to a folder is not entered: a loop would never end.
    FileInfo info;
    if (fs_.StatNoFollow(path, info) || info.kind != FileKind::Directory) continue;
    WalkFolder(path, pattern, true);
  }
}

namespace {

// Reads until the buffer is full or the file ends.
FileError ReadFull(File& file, char* buffer, std::size_t size, std::size_t& got) {
  got = 0;
  while (got < size) {
    std::size_t n = 0;
    if (FileError e = file.Read(buffer + got, size - got, n)) return e;
    if (n == 0) break;
    got += n;
  }
  return {};
}

// Moves the bytes [from, end) of the read buffer to its front and fills the
// rest from the file; n is then the bytes in the buffer.
FileError Refill(File& file, char* buf, std::size_t from, std::size_t end, std::size_t& n) {
  const std::size_t carry = end - from;
  std::copy(buf + from, buf + end, buf);
  std::size_t more = 0;
  FileError e = ReadFull(file, buf + carry, kReadBytes - carry, more);
  n = carry + more;
  return e;
}

enum class Decoder { Utf16Le, Utf16Be, Utf8, CodePage, Ascii };

// Whether bytes may hold an ASCII needle (as bytes, ignoring ASCII case unless
// matchCase).
bool BytesMayHold(const char* bytes, std::size_t n, std::string_view needle, bool matchCase) {
  if (needle.size() > n) return false;
  if (matchCase) return memmem(bytes, n, needle.data(), needle.size()) != nullptr;
  auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : char(c); };
  const char first = fold(static_cast<unsigned char>(needle[0]));
  const char firstUpper = first >= 'a' && first <= 'z' ? char(first - 32) : first;
  const char* end = bytes + n - needle.size() + 1;
  for (const char* p = bytes; p < end;) {
    const void* a = std::memchr(p, first, std::size_t(end - p));
    const void* b = first == firstUpper ? nullptr : std::memchr(p, firstUpper, std::size_t(end - p));
    const char* q = static_cast<const char*>(!a ? b : !b ? a : std::min(a, b));
    if (!q) return false;
    std::size_t k = 1;
    while (k < needle.size() && fold(static_cast<unsigned char>(q[k])) == fold(static_cast<unsigned char>(needle[k]))) ++k;
    if (k == needle.size()) return true;
    p = q + 1;
  }
  return false;
}

// The length of the part of bytes[0, n) that ends on a UTF-8 character
// boundary (a cut sequence waits for the next piece).
std::size_t Utf8Boundary(const char* bytes, std::size_t n) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  for (std::size_t back = 1; back <= 4 && back <= n; ++back) {
    const unsigned char c = b[n - back];
    if (c < 0x80) return n;
    if (c >= 0xC0) {
      const std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
      return len > back ? n - back : n;
    }
  }
  return n;
}

// What DetectUtf8 would say of the whole file, read in pieces: every piece
// ends on a character boundary, so each is judged alone.
struct Utf8Scan {
  bool valid = true;
  bool sawSequence = false;
  bool ascii = true;
  void Piece(const char* p, std::size_t n) {
    if (!valid || n == 0) return;
    if (AsciiPrefixLength(p, n) == n) return;
    ascii = false;
    if (DetectUtf8(p, n).isUtf8) sawSequence = true;
    else if (AsciiPrefixLength(p, n - 1) != n - 1) valid = false;
  }
};

}  // namespace

void FindInFiles::SearchFile(const std::string& path) {
  if (!Prepare()) return;
  std::unique_ptr<File> file;
  if (fs_.OpenRead(path, file)) {
    ErrorLine(path);
    return;
  }
  ++files_;
  if (bytes_.size() < kReadBytes) bytes_.resize(kReadBytes);
  char* buf = bytes_.data();
  std::size_t got = 0;
  if (ReadFull(*file, buf, kReadBytes, got)) {
    ErrorLine(path);
    return;
  }
  const auto* b = reinterpret_cast<const unsigned char*>(buf);
  const bool whole = got < kReadBytes;
  Decoder decoder = Decoder::CodePage;
  int codePage = decoding_.ansiCodePage;
  bool ascii = false;  // every byte below 0x80
  if (got >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
    decoder = Decoder::Utf16Le;
  } else if (got >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
    decoder = Decoder::Utf16Be;
  } else {
    bool utf8 = false;
    if (got > 2 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
      utf8 = true;
    } else if (whole) {
      utf8 = DetectUtf8(buf, got).isUtf8;
      ascii = AsciiPrefixLength(buf, got) == got;
    } else {
      // A large file: one pass over all of it decides, as the loader would.
      Utf8Scan scan;
      std::size_t n = got;
      for (;;) {
        const bool last = n < kReadBytes;
        const std::size_t cut = last ? n : Utf8Boundary(buf, n);
        scan.Piece(buf, cut);
        if (last || !scan.valid || sink_.Cancelled()) break;
        if (Refill(*file, buf, cut, n, n)) {
          ErrorLine(path);
          return;
        }
      }
      utf8 = scan.valid && scan.sawSequence;
      ascii = scan.valid && scan.ascii;
      if (sink_.Cancelled()) return;
      file.reset();
      if (fs_.OpenRead(path, file) || ReadFull(*file, buf, kReadBytes, got)) {
        ErrorLine(path);
        return;
      }
    }
    if (utf8) {
      decoder = Decoder::Utf8;
    } else {
      const std::int32_t def = decoding_.defaultEncoding;
      if (def == kEncodingUtf8) decoder = ascii ? Decoder::Utf8 : Decoder::CodePage;
      else if (def == kEncodingUtf16Le) decoder = Decoder::Utf16Le;
      else if (def == kEncodingUtf16Be) decoder = Decoder::Utf16Be;
      else if (def != kEncodingAnsi) codePage = def;
    }
  }

  // Bytes below 0x80 are ASCII in the ANSI code pages and UTF-8 alike.
  const bool asciiCompatible =
      decoder == Decoder::Utf8 || (decoder == Decoder::CodePage && codePage == decoding_.ansiCodePage);
  if (whole && asciiCompatible && !byteNeedle_.empty() && !BytesMayHold(buf, got, byteNeedle_, settings_.matchCase))
    return;
  if (decoder == Decoder::CodePage && codePage == decoding_.ansiCodePage && ascii) decoder = Decoder::Ascii;
  // Only a whole-word search needs the file's type.
  std::u16string delimiters =
      delimitersOf_ && settings_.wholeWord && !settings_.regex ? delimitersOf_(path) : std::u16string();
  TextSearch search(*this, Utf8ToUtf16(path), path, std::move(delimiters));
  BreakNormalizer normalizer;
  // The decoded units of a piece: never more than its bytes (a byte that
  // does not decode becomes one U+FFFD).
  if (!units_) units_ = std::make_unique<char16_t[]>(kReadBytes + 1);
  char16_t* units = units_.get();
  bool first = true;
  std::size_t n = got;
  std::size_t offset = 0;
  for (;;) {
    const bool last = n < kReadBytes;
    const char* p = buf + offset;
    const std::size_t avail = n - offset;
    std::size_t used = avail;
    std::size_t count = 0;
    switch (decoder) {
      case Decoder::Utf16Le:
      case Decoder::Utf16Be: {
        used = avail & ~std::size_t(1);  // an odd last byte waits (or is ignored at the end)
        count = used / 2;
        for (std::size_t i = 0; i < count; ++i) {
          const auto lo = static_cast<unsigned char>(p[2 * i]), hi = static_cast<unsigned char>(p[2 * i + 1]);
          units[i] = decoder == Decoder::Utf16Le ? char16_t(lo | hi << 8) : char16_t(hi | lo << 8);
        }
        break;
      }
      case Decoder::Utf8: {
        if (!last) used = Utf8Boundary(p, avail);
        Utf8ToUtf16(p, used, units, false, count);
        break;
      }
      case Decoder::Ascii: {
        for (std::size_t i = 0; i < used; ++i) units[i] = char16_t(static_cast<unsigned char>(p[i]));
        count = used;
        break;
      }
      case Decoder::CodePage: {
        // Cut after a line feed, where no multi-byte character can be cut.
        if (!last) {
          const void* lf = memrchr(p, '\n', avail);
          if (lf) used = std::size_t(static_cast<const char*>(lf) - p) + 1;
        }
        if (decoding_.codePages) {
          const ConvertResult r =
              decoding_.codePages->ToUtf16(codePage, p, used, DecodeMode::Lenient, units, kReadBytes + 1);
          if (!r.ok && used > 0) {
            ErrorLine(path);
            return;
          }
          count = r.ok ? r.length : 0;
        } else {
          for (std::size_t i = 0; i < used; ++i) units[i] = static_cast<unsigned char>(p[i]);
          count = used;
        }
        break;
      }
    }
    // A signature (FF FE, FE FF, EF BB BF) is no part of the text, so the
    // columns of line 1 stay right.
    std::u16string_view view(units, count);
    if (first && !view.empty() && view.front() == 0xFEFF) view.remove_prefix(1);
    first = false;
    if (!search.Feed(normalizer, view, last)) return;
    if (last) break;
    if (sink_.Cancelled()) return;
    if (Refill(*file, buf, offset + used, n, n)) {
      ErrorLine(path);
      return;
    }
    offset = 0;
  }
  search.Finish();
}

void FindInFiles::SearchBuffer(const TextBuffer& buffer, std::u16string_view name, const std::string& path,
                               std::u16string_view delimiters) {
  if (!Prepare()) return;
  ++files_;
  TextSearch search(*this, name, path, std::u16string(delimiters));
  const std::int32_t count = buffer.LineCount();
  for (std::int32_t l = 0; l < count; ++l) {
    if (!search.Feed(buffer.LineView(l))) return;
    if (l + 1 < count && !search.Feed(u"\r\n")) return;
  }
  search.Finish();
}

}  // namespace kastrell
