#include "search/DocumentSearch.h"

#include <algorithm>

namespace kastrell {

namespace {

// A window of lines for patterns that stay inside one line: large enough that
// the per-window work vanishes, small enough to stay in the cache.
constexpr std::size_t kWindowUnits = std::size_t(1) << 18;
// Lines searched one by one between two questions whether the search goes on.
constexpr std::int32_t kLinesBetweenQuestions = 4096;

// Maps offsets of a window's text back to document positions, moving from the
// last place it was asked about (matches come in order).
struct LineCursor {
  const TextBuffer& buf;
  std::int32_t line;
  std::size_t start = 0;  // offset of the line's first unit

  // The position of offset o; inBreak tells that o lies between the CR and
  // the LF of a line break, which no position can express.
  TextPos At(std::size_t o, bool& inBreak) {
    while (o < start) {
      --line;
      start -= std::size_t(buf.LineLength(line)) + 2;
    }
    for (;;) {
      const std::size_t len = std::size_t(buf.LineLength(line));
      if (o < start + len + 2 || line + 1 >= buf.LineCount()) {
        inBreak = o == start + len + 1;
        return TextPos{line, std::int32_t(std::min(o - start, len))};
      }
      start += len + 2;
      ++line;
    }
  }
};

// Where the search goes on after a match: at its end, or one unit later after
// an empty one (over the whole line break at a line end).
std::size_t NextFrom(const TextBuffer& buf, TextPos start, std::size_t offset, std::size_t length) {
  if (length > 0) return offset + length;
  return start.column < buf.LineLength(start.line) ? offset + 1 : offset + 2;
}

}  // namespace

DocumentSearch::DocumentSearch(const TextBuffer& buffer, SearchQuery query, RegexProgram& program)
    : buf_(buffer), query_(query), matcher_(query, program) {
  // A long line is many start positions: the engine asks between them.
  if (query_.progress) matcher_.SetKeepGoing([this] { return query_.progress->Continue(done_); });
}

bool DocumentSearch::Prepare() {
  if (prepared_) return usable_;
  prepared_ = true;
  usable_ = matcher_.Prepare();
  spanning_ = matcher_.Spanning();
  lineByLine_ = usable_ && !query_.regex && !spanning_;
  return usable_;
}

bool DocumentSearch::Spanning() {
  Prepare();
  return spanning_;
}

bool DocumentSearch::KeepGoing(std::int32_t line) {
  if (!query_.progress) return true;
  const double span = double(rangeLast_ - rangeFirst_) + 1;
  const double at = down_ ? double(line - rangeFirst_) : double(rangeLast_ - line);
  done_ = std::clamp(at / span, 0.0, 1.0);
  return query_.progress->Continue(done_);
}

std::int32_t DocumentSearch::WindowEnd(std::int32_t first, std::int32_t bound) {
  if (spanning_) return bound;
  std::size_t units = 0;
  std::int32_t l = first;
  for (; l < bound; ++l) {
    units += std::size_t(buf_.LineLength(l)) + 2;
    if (units >= kWindowUnits) break;
  }
  // An empty last line alone would be an empty text, in which the engine
  // finds nothing; with the line before it, "^" finds its start.
  if (l + 1 == bound && bound + 1 == buf_.LineCount() && buf_.LineLength(bound) == 0) ++l;
  return l;
}

std::int32_t DocumentSearch::WindowStart(std::int32_t last, std::int32_t bound) {
  if (spanning_) return bound;
  std::size_t units = 0;
  std::int32_t l = last;
  for (; l > bound; --l) {
    units += std::size_t(buf_.LineLength(l)) + 2;
    if (units >= kWindowUnits) break;
  }
  return l;
}

bool DocumentSearch::Extract(std::int32_t first, std::int32_t last, Window& w) {
  w = Window{first, last, {}};
  TextPos end = last + 1 < buf_.LineCount() ? TextPos{last + 1, 0} : TextPos{last, buf_.LineLength(last)};
  if (!buf_.ExtractText(window_, TextPos{first, 0}, end, LineStyle::Pc, WrapPoints::Joined)) return false;
  w.text = std::u16string_view(window_.units.get(), std::size_t(window_.length));
  return true;
}

namespace {

// Positions clamped into the document.
TextPos Clamp(const TextBuffer& b, TextPos p) {
  p.line = std::clamp(p.line, 0, b.LineCount() - 1);
  p.column = std::clamp(p.column, 0, b.LineLength(p.line));
  return p;
}

// The offset of `pos` (on the window's last line) in a window's text.
std::size_t LastLineOffset(const TextBuffer& b, std::u16string_view text, std::int32_t last, TextPos pos) {
  const std::size_t trailing = last + 1 < b.LineCount() ? 2 : 0;
  return text.size() - trailing - std::size_t(b.LineLength(last) - pos.column);
}

}  // namespace

SearchStatus DocumentSearch::ForEach(TextPos from, TextPos limit, const std::function<bool(const DocMatch&)>& visit) {
  if (!Prepare()) return query_.text.empty() ? SearchStatus::NotFound : SearchStatus::BadPattern;
  from = Clamp(buf_, from);
  limit = Clamp(buf_, limit);
  if (limit < from) return SearchStatus::NotFound;
  rangeFirst_ = from.line;
  rangeLast_ = limit.line;
  down_ = true;
  bool any = false;
  if (lineByLine_) {
    for (std::int32_t l = from.line; l <= limit.line; ++l) {
      if ((l - from.line) % kLinesBetweenQuestions == 0 && !KeepGoing(l)) return SearchStatus::Stopped;
      const std::u16string_view text = buf_.LineView(l);
      const std::size_t end = l == limit.line ? std::size_t(limit.column) : text.size();
      for (std::size_t at = l == from.line ? std::size_t(from.column) : 0;;) {
        Hit h = matcher_.FindIn(text, at, end);
        if (h.status != SearchStatus::Found) break;
        any = true;
        const std::int32_t start = std::int32_t(h.start);
        if (!visit(DocMatch{{l, start}, {l, start + std::int32_t(h.length)}, false})) return SearchStatus::Found;
        at = h.start + h.length;
      }
    }
    return any ? SearchStatus::Found : SearchStatus::NotFound;
  }
  std::size_t col = std::size_t(from.column);
  for (std::int32_t line = from.line; line <= limit.line;) {
    if (!KeepGoing(line)) return SearchStatus::Stopped;
    Window w;
    if (!Extract(line, WindowEnd(line, limit.line), w)) return SearchStatus::OutOfMemory;
    const std::size_t limitOff =
        w.last == limit.line ? LastLineOffset(buf_, w.text, w.last, limit) : w.text.size();
    // A match must begin on one of the window's lines; one that begins after
    // the last line's break belongs to the next window.
    const std::size_t startBound = LastLineOffset(buf_, w.text, w.last, TextPos{w.last, buf_.LineLength(w.last)});
    LineCursor cursor{buf_, w.first, 0};
    for (std::size_t at = col; at <= limitOff;) {
      Hit h = matcher_.FindIn(w.text, at, limitOff);
      if (h.status != SearchStatus::Found) {
        if (h.status != SearchStatus::NotFound) return h.status;
        break;
      }
      if (h.start > startBound) break;
      bool startInBreak = false, endInBreak = false;
      DocMatch m;
      m.start = cursor.At(h.start, startInBreak);
      m.end = cursor.At(h.start + h.length, endInBreak);
      m.lineEnd = h.lineEnd;
      if (startInBreak || endInBreak) {
        // A raw CR or LF in the pattern met half of a line break.
        at = h.start + 1;
        continue;
      }
      any = true;
      if (!visit(m)) return SearchStatus::Found;
      at = NextFrom(buf_, m.start, h.start, h.length);
      if (at > startBound) break;
    }
    line = w.last + 1;
    col = 0;
  }
  return any ? SearchStatus::Found : SearchStatus::NotFound;
}

SearchStatus DocumentSearch::First(TextPos from, TextPos limit, DocMatch& match) {
  return ForEach(from, limit, [&](const DocMatch& m) {
    match = m;
    return false;
  });
}

SearchStatus DocumentSearch::Last(TextPos from, TextPos limit, DocMatch& match) {
  if (!Prepare()) return query_.text.empty() ? SearchStatus::NotFound : SearchStatus::BadPattern;
  from = Clamp(buf_, from);
  limit = Clamp(buf_, limit);
  if (limit < from) return SearchStatus::NotFound;
  rangeFirst_ = from.line;
  rangeLast_ = limit.line;
  down_ = false;
  if (lineByLine_) {
    for (std::int32_t l = limit.line; l >= from.line; --l) {
      if ((limit.line - l) % kLinesBetweenQuestions == 0 && !KeepGoing(l)) return SearchStatus::Stopped;
      const std::u16string_view text = buf_.LineView(l);
      const std::size_t end = l == limit.line ? std::size_t(limit.column) : text.size();
      Hit h = matcher_.FindLastIn(text, l == from.line ? std::size_t(from.column) : 0, end);
      if (h.status == SearchStatus::Found) {
        const std::int32_t start = std::int32_t(h.start);
        match = DocMatch{{l, start}, {l, start + std::int32_t(h.length)}, false};
        return SearchStatus::Found;
      }
    }
    return SearchStatus::NotFound;
  }
  for (std::int32_t line = limit.line; line >= from.line;) {
    if (!KeepGoing(line)) return SearchStatus::Stopped;
    Window w;
    if (!Extract(WindowStart(line, from.line), line, w)) return SearchStatus::OutOfMemory;
    const std::size_t fromOff = w.first == from.line ? std::size_t(from.column) : 0;
    std::size_t limitOff = w.last == limit.line ? LastLineOffset(buf_, w.text, w.last, limit) : w.text.size();
    LineCursor cursor{buf_, w.first, 0};
    for (;;) {
      Hit h = matcher_.FindLastIn(w.text, fromOff, limitOff);
      if (h.status != SearchStatus::Found) {
        if (h.status != SearchStatus::NotFound) return h.status;
        break;
      }
      bool startInBreak = false, endInBreak = false;
      match.start = cursor.At(h.start, startInBreak);
      match.end = cursor.At(h.start + h.length, endInBreak);
      match.lineEnd = h.lineEnd;
      if (!startInBreak && !endInBreak) return SearchStatus::Found;
      limitOff = h.start;  // half of a line break: look before it
    }
    line = w.first - 1;
  }
  return SearchStatus::NotFound;
}

}  // namespace kastrell
