/*
 * Highlights one line of an HTML document, or only works out the state it ends in, with a loop
 * that dispatches on the scan state in a fixed order: embedded block, HTML comment, attribute
 * value, tag, then plain text. ScanHtml is one template built twice. HtmlSink<true> emits colour
 * runs and obeys a ScanLimit, while HtmlSink<false> emits nothing and only tracks the state.
 * Script, style and server-script blocks are passed to ScanLine or ScanLineState under the syntax
 * BlockSyntax picks. After a block's end marker the loop resumes with only the tag and attribute
 * bits kept. The returned state must be passed to the next line's call.
 */
#include "lang/HtmlScanner.h"

#include <algorithm>
#include <string_view>

#include "lang/Scanner.h"
#include "text/CharTables.h"

namespace kastrell {

// JavaScript, VBScript and CSS bits are tested in that order. Server-script and <!--script blocks
// use the document's own syntax when it is htmlEmbedded; otherwise they use the JavaScript syntax.
const ScanSyntax* HtmlContext::BlockSyntax(ScanState s) const {
  if (s & kInJavaScript) return js;
  if (s & kInVbScript) return vbs;
  if (s & kInCss) return css;
  return own && own->htmlEmbedded ? own : js;
}

ScanState HtmlContext::ServerScriptBits() const {
  if (own && own->htmlEmbedded) return kInServerScript;
  // Without an htmlEmbedded own syntax, the block also gets the JavaScript or VBScript bit, so
  // BlockSyntax scans it in the page's server language.
  return kInServerScript | (serverScriptJs ? kInJavaScript : kInVbScript);
}

namespace {

constexpr std::u16string_view kStyleEnd = u"</STYLE>";
constexpr std::u16string_view kScriptEnd = u"</SCRIPT>";
constexpr std::u16string_view kCommentEnd = u"-->";

bool StartsWith(const char16_t* t, std::int32_t available, std::u16string_view w, bool caseSensitive) {
  return MarkerAt(w, t, available, caseSensitive);
}

bool IsAsciiAlnum(char16_t u) {
  return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

// The script language a "language" or "type" value names.
ScanState DecideLanguage(ScanState s, const char16_t* value, std::int32_t n, bool clientVbs) {
  // Values match by prefix, with the bare names case-insensitive and the "text/" forms
  // case-sensitive, so "JavaScript1.2" counts as JavaScript. Both script-tag bits are cleared
  // before the chosen one is set, which resolves the undecided state where both are set.
  ScanState lang;
  if (StartsWith(value, n, u"vbscript", false) || StartsWith(value, n, u"text/vbscript", true)) {
    lang = kInScriptTagVbs;
  } else if (StartsWith(value, n, u"javascript", false) || StartsWith(value, n, u"text/javascript", true)) {
    lang = kInScriptTagJs;
  } else {
    lang = clientVbs ? kInScriptTagVbs : kInScriptTagJs;
  }
  return (s & ~(kInScriptTagJs | kInScriptTagVbs)) | lang;
}

template <bool kRuns>
struct HtmlSink;
template <>
struct HtmlSink<true> {
  RunList& runs;
  ScanLimit* limit;
  std::int32_t lineEnd;
  void Emit(std::uint32_t colour, std::int32_t start) { EmitRun(runs, colour, start); }
  bool StopsAt(std::int32_t p) { return limit && limit->StopsAt(p); }
  // The block's scan, under the same limit; true in stopped when it left off
  // before the block's end.
  ScanState Embedded(const ScanContext& cx, const char16_t* t, std::int32_t end, std::int32_t p,
                     std::int32_t lineStart, ScanState s, bool& stopped) {
    // ScanLine is given the block's stop as its end.
    const ScanState r = ScanLine(cx, t, end, p, lineStart, s, runs, limit);
    // A leftOff below the block's end is taken as the inner scan leaving off early. Otherwise
    // leftOff is put back to the line's end, the value ScanHtmlLine starts with, so the HTML scan
    // can go on past the marker.
    stopped = limit && limit->leftOff < end;
    if (limit && !stopped) limit->leftOff = lineEnd;
    return r;
  }
};
template <>
struct HtmlSink<false> {
  void Emit(std::uint32_t, std::int32_t) {}
  // Constant false, so the stop check folds away in the state-only scan.
  static constexpr bool StopsAt(std::int32_t) { return false; }
  ScanState Embedded(const ScanContext& cx, const char16_t* t, std::int32_t end, std::int32_t p,
                     std::int32_t lineStart, ScanState s, bool& stopped) {
    stopped = false;
    return ScanLineState(cx, t, end, p, lineStart, s);
  }
};

// With "SKIP_QUOTE": where the block's end marker lies outside the quotations
// and here-documents of the document's own syntax, or -1.
std::int32_t FindBlockEndSkippingQuotes(const ScanSyntax& own, std::u16string_view marker, const char16_t* t,
                                        std::int32_t p, std::int32_t end, std::int32_t lineStart, ScanState s) {
  // q holds the quote or here-document bits that the block carried in from earlier lines.
  ScanState q = s & kEmbeddedQuoteMask;
  std::int32_t i = p;
  if (q & kInEmbeddedHeredoc) {
    // A carried here-document can end only at the line's start, with heredocEnd. Anywhere else the
    // whole line is inside it and no end marker can be found.
    if (i != lineStart || !MarkerAt(own.heredocEnd, t + i, end - i, own.caseSensitive)) return -1;
    i += std::int32_t(own.heredocEnd.size());
    q &= ~kInEmbeddedHeredoc;
  }
  while (i < end) {
    char16_t u = t[i];
    // An escape skips the unit after it, so an escaped quote neither opens nor closes. The u != 0
    // test stops a syntax with no escape or quote from matching NUL units.
    if (u != 0 && u == own.escape) {
      i += 2;
      continue;
    }
    if (q & (kInEmbeddedQuote1 | kInEmbeddedQuote2)) {
      // Only the quote unit that opened the quotation closes it.
      if (u != 0 && u == own.quote[(q & kInEmbeddedQuote1) ? 0 : 1]) q &= ~(kInEmbeddedQuote1 | kInEmbeddedQuote2);
      ++i;
      continue;
    }
    if (u != 0 && (u == own.quote[0] || u == own.quote[1])) {
      q |= u == own.quote[0] ? kInEmbeddedQuote1 : kInEmbeddedQuote2;
      ++i;
      continue;
    }
    // An opening here-document runs past this line, so the search gives up and the block
    // continues.
    if (MarkerAt(own.heredoc, t + i, end - i, own.caseSensitive)) return -1;
    // With '"' as a quote, in `x = "%>"; %>` the first %> is skipped and the index of the second
    // is returned.
    if (MarkerAt(marker, t + i, end - i, false)) return i;
    ++i;
  }
  return -1;
}

template <bool kRuns>
ScanState ScanHtml(const HtmlContext& cx, const char16_t* t, std::int32_t end, std::int32_t lineStart, ScanState s,
                   HtmlSink<kRuns> out) {
  const ScanSyntax& own = *cx.own;
  // The document's own syntax stands in when no HTML syntax is loaded, and its colours are used
  // too.
  const ScanSyntax& hs = cx.html && cx.html->Loaded() ? *cx.html : own;
  const auto& slot = hs.colours;
  const std::uint32_t embedded = slot[4];
  const std::u16string& begin = own.scriptBegin;
  // beginFirst is 0 when the syntax has no SCRIPT_BEGIN. The upper-cased form lets plain text stop
  // cheaply at either case of its first unit.
  const char16_t beginFirst = begin.empty() ? 0 : begin[0];
  const char16_t beginUpper = UpperUnit(beginFirst);
  // This is only reset when a quoted value opens. For a value carried in from an earlier line it
  // stays at lineStart, so the language check sees only this line's part.
  std::int32_t valueFrom = lineStart;  // where the open attribute value's text begins
  std::int32_t p = lineStart;

  while (p < end) {
    if (out.StopsAt(p)) return s;
    // 1. Inside an embedded block.
    if (s & kEmbeddedBits) {
      // Server script ends at the syntax's own SCRIPT_END, style at </STYLE>, <!--script at -->,
      // and every other block at </SCRIPT>.
      std::u16string_view marker = (s & kInServerScript)    ? std::u16string_view(own.scriptEnd)
                                   : (s & kInCss)           ? kStyleEnd
                                   : (s & kInCommentScript) ? kCommentEnd
                                                            : kScriptEnd;
      std::int32_t at = own.skipQuote ? FindBlockEndSkippingQuotes(own, marker, t, p, end, lineStart, s)
                                      : FindMarker(marker, t, p, end, false);
      std::int32_t stop = at >= 0 ? at : end;
      ScanState r = s;
      if (p < stop) {
        out.Emit(embedded, p);
        // toPosition is passed on only when the block does not end on this line.
        ScanContext inner{cx.BlockSyntax(s), embedded, cx.toPosition && at < 0};
        bool stopped = false;
        r = out.Embedded(inner, t, stop, p, lineStart, s, stopped);
        if (stopped) return r;
      }
      // With no end marker the inner scanner's state is carried whole to the next line.
      if (at < 0) return r;
      // Server and comment-script end markers keep the block colour; </SCRIPT> and </STYLE> take
      // the colour of tag punctuation.
      out.Emit((s & (kInServerScript | kInCommentScript)) ? embedded : slot[0], at);
      // Example: a server block opened inside a double-quoted value keeps kInValueDouble, so the
      // scan returns to step 3 after the marker.
      s = r & kAfterBlockMask;
      p = at + std::int32_t(marker.size());
      continue;
    }
    // 2. Inside an HTML comment.
    if (s & kInHtmlComment) {
      out.Emit(slot[7], p);
      std::int32_t at = FindMarker(kCommentEnd, t, p, end, true);
      if (at < 0) return s;
      s &= ~kInHtmlComment;
      // 3 is the length of "-->".
      p = at + 3;
      continue;
    }
    // 3. Inside an attribute value.
    if (s & (kInValueDouble | kInValueSingle)) {
      int k = (s & kInValueDouble) ? 0 : 1;
      char16_t close = k == 0 ? u'"' : u'\'';
      out.Emit(slot[std::size_t(9 + k)], p);
      std::int32_t i = p;
      // Scans to the closing quote or a SCRIPT_BEGIN, comparing the first unit in both cases
      // before calling MarkerAt.
      while (i < end && t[i] != close && !((t[i] == beginFirst || UpperUnit(t[i]) == beginUpper) &&
                                           MarkerAt(begin, t + i, end - i, false))) {
        ++i;
      }
      // An unclosed value carries its bit over to the next line.
      if (i >= end) return s;
      // A SCRIPT_BEGIN inside the value opens a server block but keeps the value bit, so the value
      // resumes after the block.
      if (t[i] != close) {
        out.Emit(embedded, i);
        s |= cx.ServerScriptBits();
        p = i + std::int32_t(begin.size());
        continue;
      }
      // A quoted language or type value decides the script tag's language from the text between
      // its quotes.
      if (s & kLanguageAttribute) s = DecideLanguage(s, t + valueFrom, i - valueFrom, cx.clientDefaultVbs);
      s &= ~(kInValueDouble | kInValueSingle | kAttributeBits);
      p = i + 1;
      continue;
    }
    char16_t u = t[p];
    // 4. Inside a tag.
    if (s & kTagBits) {
      if (MarkerAt(begin, t + p, end - p, false)) {
        out.Emit(embedded, p);
        s |= cx.ServerScriptBits();
        p += std::int32_t(begin.size());
        continue;
      }
      std::int32_t n = 0;
      while (p + n < end && hs.Delimiter(t[p + n]) == 0) ++n;
      if (n > 0) {
        // An unquoted value of a language or type attribute is the whole word.
        if ((s & kAfterEquals) && (s & kLanguageAttribute)) {
          out.Emit(slot[9], p);
          s = DecideLanguage(s, t + p, n, cx.clientDefaultVbs) & ~kAttributeBits;
        } else {
          // Attribute names in keyword group 1 get one colour and all other names another. The
          // lookup is skipped when no runs are made.
          if constexpr (kRuns) out.Emit(hs.FindKeyword(t + p, n, 1) >= 0 ? slot[1] : slot[11], p);
          s |= kSawAttribute;
          // Any word sets kSawAttribute, so a later '=' is read as an assignment. Inside a script
          // tag, a name beginning "language" (any case) or "type" also marks its value for
          // DecideLanguage.
          if ((s & (kInScriptTagJs | kInScriptTagVbs)) &&
              (StartsWith(t + p, end - p, u"language", false) || StartsWith(t + p, end - p, u"type", true))) {
            s |= kSawAttribute | kLanguageAttribute;
          }
        }
        p += n;
        continue;
      }
      if (u == u' ' || u == u'\t') {
        ++p;
        continue;
      }
      if (u == u'=' && (s & kSawAttribute)) {
        out.Emit(slot[0], p);
        s |= kAfterEquals;
        ++p;
        continue;
      }
      if (u == u'>') {
        out.Emit(slot[0], p);
        // '>' opens the block the tag announced and drops every tag and attribute bit. A script
        // tag whose language is still undecided (both bits) opens JavaScript, because the
        // JavaScript bit is tested first.
        s = (s & kInScriptTagJs) ? kInJavaScript : (s & kInScriptTagVbs) ? kInVbScript : (s & kInStyleTag) ? kInCss : 0;
        ++p;
        continue;
      }
      // Quotes open a value only after '='. valueFrom is set to the unit after the quote.
      if ((s & kAfterEquals) && (u == u'"' || u == u'\'')) {
        int k = u == u'"' ? 0 : 1;
        out.Emit(slot[std::size_t(9 + k)], p);
        s |= k == 0 ? kInValueDouble : kInValueSingle;
        valueFrom = ++p;
        continue;
      }
      // "/>", with blanks allowed between the two units, closes the tag without opening any block.
      if (u == u'/') {
        std::int32_t j = p + 1;
        while (j < end && (t[j] == u' ' || t[j] == u'\t')) ++j;
        if (j < end && t[j] == u'>') {
          out.Emit(slot[0], p);
          s &= ~(kTagBits | kAttributeBits);
          p = j + 1;
          continue;
        }
      }
      out.Emit(kDefaultTextColour, p);
      ++p;
      continue;
    }
    // 5. Text.
    if (u != u'<' && u != u'&' && !(u == beginFirst || (beginFirst && UpperUnit(u) == beginUpper))) {
      out.Emit(kDefaultTextColour, p);
      while (p < end && t[p] != u'<' && t[p] != u'&' && t[p] != beginFirst &&
             !(beginFirst && UpperUnit(t[p]) == beginUpper)) {
        ++p;
      }
      continue;
    }
    if (MarkerAt(begin, t + p, end - p, false)) {
      out.Emit(embedded, p);
      s |= cx.ServerScriptBits();
      p += std::int32_t(begin.size());
      continue;
    }
    if (u == u'<') {
      // "<!--script" opens a comment-script block that ends at "-->". 10 is the 4 units of "<!--"
      // plus the 6 of "script".
      if (MarkerAt(u"<!--", t + p, end - p, true)) {
        if (MarkerAt(u"script", t + p + 4, end - p - 4, false)) {
          out.Emit(embedded, p);
          s |= kInCommentScript;
          p += 10;
        } else {
          out.Emit(slot[7], p);
          s = kInHtmlComment;
          p += 4;
        }
        continue;
      }
      // CDATA openings and a '<' followed by a blank or tab are not tags, so only the '<' is
      // passed over as text.
      if (MarkerAt(u"<![CDATA[", t + p, end - p, true) || (p + 1 < end && (t[p + 1] == u' ' || t[p + 1] == u'\t'))) {
        out.Emit(kDefaultTextColour, p);
        ++p;
        continue;
      }
      bool closing = p + 1 < end && t[p + 1] == u'/';
      std::int32_t j = p + (closing ? 2 : 1);
      std::int32_t n = 0;
      while (j + n < end && hs.Delimiter(t[j + n]) == 0) ++n;
      out.Emit(slot[0], p);
      // A tag replaces the whole state. Names in keyword group 0 are known tags, and only an
      // opening script or style tag sets more bits.
      s = kInTag;
      if (n > 0) {
        if (hs.FindKeyword(t + j, n, 0) >= 0) {
          if (!closing && n == 6 && MarkerAt(u"script", t + j, n, false)) {
            s = kInScriptTagJs | kInScriptTagVbs;
          } else if (!closing && !hs.caseSensitive && n == 5 && MarkerAt(u"style", t + j, n, false)) {
            s = kInStyleTag;
          }
        } else {
          // An unknown tag name is coloured from its first unit, while "<" or "</" keeps the
          // punctuation colour.
          out.Emit(slot[3], j);
        }
      }
      p = j + n;
      continue;
    }
    if (u == u'&') {
      std::int32_t j = p + 1;
      // A numeric reference takes "&#", an optional x, the digits after it and an optional ';'.
      if (j < end && t[j] == u'#') {
        ++j;
        if (j < end && (t[j] == u'x' || t[j] == u'X')) ++j;
        while (j < end && t[j] >= u'0' && t[j] <= u'9') ++j;
        if (j < end && t[j] == u';') ++j;
        out.Emit(slot[2], p);
        p = j;
        continue;
      }
      while (j < end && IsAsciiAlnum(t[j])) ++j;
      if (j > p + 1) {
        if constexpr (kRuns) out.Emit(hs.FindKeyword(t + p + 1, j - p - 1, 2) >= 0 ? slot[2] : kDefaultTextColour, p);
        if (j < end && t[j] == u';') ++j;
        p = j;
        continue;
      }
    }
    // A lone '&' is plain text.
    out.Emit(kDefaultTextColour, p);
    ++p;
  }
  return s;
}

}  // namespace

ScanState ScanHtmlLine(const HtmlContext& cx, const char16_t* text, std::int32_t length, std::int32_t lineStart,
                       ScanState state, RunList& runs, ScanLimit* limit) {
  // leftOff starts at the line's end, so it reads as a full scan unless the limit lowers it.
  if (limit) limit->leftOff = length;
  // Without a loaded own syntax, the state passes through unchanged and no runs are emitted.
  if (!cx.own || !cx.own->Loaded()) return state;
  return ScanHtml<true>(cx, text, length, lineStart, state, HtmlSink<true>{runs, limit, length});
}

ScanState ScanHtmlLineState(const HtmlContext& cx, const char16_t* text, std::int32_t length,
                            std::int32_t lineStart, ScanState state) {
  if (!cx.own || !cx.own->Loaded()) return state;
  return ScanHtml<false>(cx, text, length, lineStart, state, HtmlSink<false>{});
}

}  // namespace kastrell
