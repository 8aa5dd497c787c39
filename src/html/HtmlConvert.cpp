/*
 * Implements the entity and tag conversions. Names are found through a per-letter index of the
 * entity table, and each converter copies unchanged stretches in one append, tracked by a plain
 * offset. EntityDecoder and TagStripper keep undecided text in held_ between calls, so callers
 * feed every piece in order and then call Finish; the one-piece functions near the end do just
 * that.
 */
#include "html/HtmlConvert.h"

#include <array>
#include <cstdint>
#include <vector>

#include "html/EntityTable.h"
#include "platform/CharCase.h"

namespace kastrell {

namespace {

constexpr std::u16string_view kNbsp = u"&nbsp;";

// The longest entity name of the table (and "&nbsp;"): an '&' closer than this
// to the end of a piece waits for the next one.
std::size_t MaxNameLength() {
  std::size_t n = kNbsp.size();
  for (const EntityEntry& e : kEntityTable) n = e.name.size() > n ? e.name.size() : n;
  return n;
}
// With the current table this is 8, the length of names such as "&Aacute;", which is longer than
// "&nbsp;".
const std::size_t kMaxName = MaxNameLength();

// The table's entries by the letter after the '&', each list in table order,
// so a lookup tries the names in the order the passes of the table would.
struct NameIndex {
  std::array<std::vector<std::uint8_t>, 128> byLetter;
  NameIndex() {
    for (std::size_t k = 0; k < kEntityCount; ++k) byLetter[kEntityTable[k].name[1] & 0x7F].push_back(std::uint8_t(k));
  }
};
const NameIndex& Names() {
  static const NameIndex index;
  return index;
}

bool ExcludedFromDecoding(char16_t c, EntityScope scope) {
  return scope == EntityScope::Html && (c == u'<' || c == u'>');
}
bool ExcludedFromEncoding(char16_t c, EntityScope scope) {
  return c == u'"' || c == u'&' || (scope == EntityScope::Html && (c == u'<' || c == u'>'));
}

// The entry whose name starts s (s[0] is '&'), or -1.
int EntityAt(std::u16string_view s, EntityScope scope, bool allEntries) {
  if (s.size() < 2 || s[1] >= 128) return -1;
  for (std::uint8_t k : Names().byLetter[s[1]]) {
    const EntityEntry& e = kEntityTable[k];
    // Only decoding by scope skips entries; TagStripper passes allEntries so that '<' and '>'
    // decode too.
    if (!allEntries && ExcludedFromDecoding(e.character, scope)) continue;
    if (s.starts_with(e.name)) return k;
  }
  return -1;
}

bool StartsTag(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'/' || c == u'!' || c == u'?';
}

bool StartsIgnoringCase(std::u16string_view s, std::u16string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char16_t a = s[i], b = prefix[i];
    if (a >= u'a' && a <= u'z') a = char16_t(a - 32);
    if (b >= u'a' && b <= u'z') b = char16_t(b - 32);
    if (a != b) return false;
  }
  return true;
}

}  // namespace

std::size_t AppendCharactersAsEntities(std::u16string& out, std::u16string_view in, EntityScope scope) {
  std::size_t changes = 0, plain = 0;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const char16_t c = in[i];
    // Passes every ASCII unit except '<' and '>' without a lookup; those units have no entry or
    // are excluded anyway.
    if (c < 0x80 && c != u'<' && c != u'>') continue;  // '"' and '&' are never converted
    if (ExcludedFromEncoding(c, scope)) continue;
    const std::u16string_view name = EntityNameOf(c);
    if (name.empty()) continue;
    // For "x<y" in Text scope this appends "x&lt;" and the final append adds "y", one change; in
    // Html scope '<' is skipped and the text is copied whole.
    out.append(in.substr(plain, i - plain)).append(name);
    plain = i + 1;
    ++changes;
  }
  out.append(in.substr(plain));
  return changes;
}

void EntityDecoder::Feed(std::u16string_view in, std::u16string& out) {
  std::u16string joined;
  if (!held_.empty()) {
    joined = std::move(held_);
    held_.clear();
    joined.append(in);
    in = joined;
  }
  std::size_t plain = 0, i = 0;
  while ((i = in.find(u'&', i)) != std::u16string_view::npos) {
    // An '&' with fewer than kMaxName units from it to the end is held with its tail, even when a
    // short name already fits: a piece ending "x&lt;" outputs "x" and holds "&lt;" for the next
    // piece or Finish.
    if (in.size() - i < kMaxName) {
      held_.assign(in.substr(i));
      out.append(in.substr(plain, i - plain));
      return;
    }
    const int k = EntityAt(in.substr(i, kMaxName), scope_, false);
    if (k < 0) {
      ++i;
      continue;
    }
    out.append(in.substr(plain, i - plain)).push_back(kEntityTable[k].character);
    i += kEntityTable[k].name.size();
    plain = i;
    ++changes_;
  }
  out.append(in.substr(plain));
}

void EntityDecoder::Finish(std::u16string& out) {
  std::u16string rest = std::move(held_);
  held_.clear();
  std::size_t plain = 0, i = 0;
  while ((i = rest.find(u'&', i)) != std::u16string::npos) {
    // No length limit applies here: the rest is matched as it stands, and a name cut off by the
    // end matches nothing and stays as text.
    const int k = EntityAt(std::u16string_view(rest).substr(i), scope_, false);
    if (k < 0) {
      ++i;
      continue;
    }
    out.append(rest, plain, i - plain).push_back(kEntityTable[k].character);
    i += kEntityTable[k].name.size();
    plain = i;
    ++changes_;
  }
  out.append(rest, plain);
}

void TagStripper::Feed(std::u16string_view in, std::u16string& out) {
  if (held_.empty()) {
    Run(in, out, false);
    return;
  }
  held_.append(in);
  // held_ is moved out before Run because Run may assign held_ again from the joined text it is
  // reading.
  const std::u16string joined = std::move(held_);
  held_.clear();
  Run(joined, out, false);
}

void TagStripper::Finish(std::u16string& out) {
  const std::u16string rest = std::move(held_);
  held_.clear();
  // With last set, Run holds nothing: a '<' or '&' near the end and any tag without an end are
  // written as text.
  Run(rest, out, true);
}

void TagStripper::Run(std::u16string_view s, std::u16string& out, bool last) {
  const std::size_t n = s.size();
  std::size_t plain = 0, i = 0;
  // Where a search for the end of the held tag resumes, and whether a search
  // already ran off the end (no later tag of that kind can end either).
  std::size_t resume = scanned_;
  scanned_ = 0;
  bool noGreater = false, noCommentEnd = false;
  auto hold = [&](std::size_t from, std::size_t searched) {
    out.append(s.substr(plain, from - plain));
    held_.assign(s.substr(from));
    scanned_ = searched;
  };
  while (i < n) {
    const char16_t c = s[i];
    if (c == u'<') {
      if (i + 1 >= n) {
        // A '<' as the last unit waits for the next piece to show whether a tag starts; on the
        // final run it is written by the append after the loop.
        if (!last) return hold(i, 0);
        break;
      }
      if (StartsTag(s[i + 1])) {
        // "<!" with fewer than four units left cannot yet be told apart from "<!--".
        if (s[i + 1] == u'!' && n - i < 4 && !last) return hold(i, 0);
        const bool comment = s.substr(i, 4) == u"<!--";
        const std::size_t first = i + (comment ? 4 : 1);
        // Only the held tag lies at 0, so only it skips what earlier searches covered. The hold
        // below records n - i - 1 units for '>' and n - i - 2 for "-->", so a closer split across
        // pieces is still found: held "<!--x--" resumes at 5 and finds "-->" once '>' arrives.
        const std::size_t from = i == 0 && resume > first ? resume : first;
        std::size_t end = std::u16string_view::npos;
        if (!(comment ? noCommentEnd : noGreater)) end = s.find(comment ? u"-->" : u">", from);
        if (end == std::u16string_view::npos) {
          // Pieces to come may end it; at the very end it is text after all.
          if (!last) return hold(i, n - i >= 2 ? n - i - 2 + (comment ? 0 : 1) : 0);
          (comment ? noCommentEnd : noGreater) = true;
          ++i;
          continue;
        }
        out.append(s.substr(plain, i - plain));
        i = end + (comment ? 3 : 1);
        plain = i;
        changed_ = true;
        continue;
      }
    } else if (c == u'&') {
      // As in EntityDecoder, an '&' close to the end of a piece waits for the next one.
      if (n - i < kMaxName && !last) return hold(i, 0);
      const std::u16string_view at = s.substr(i, kMaxName);
      char16_t to = 0;
      std::size_t length = 0;
      // "&nbsp;" is checked first because the table lacks it; after that any table name decodes,
      // '<' and '>' included, whatever the scope.
      if (at.starts_with(kNbsp)) {
        to = u' ';
        length = kNbsp.size();
      } else if (const int k = EntityAt(at, EntityScope::Text, true); k >= 0) {
        to = kEntityTable[k].character;
        length = kEntityTable[k].name.size();
      }
      if (length) {
        out.append(s.substr(plain, i - plain)).push_back(to);
        i += length;
        plain = i;
        changed_ = true;
        continue;
      }
    }
    ++i;
  }
  out.append(s.substr(plain));
}

Converted CharactersToEntities(std::u16string_view text, EntityScope scope) {
  Converted c;
  c.text.reserve(text.size());
  c.changed = AppendCharactersAsEntities(c.text, text, scope) > 0;
  return c;
}

Converted EntitiesToCharacters(std::u16string_view text, EntityScope scope) {
  Converted c;
  c.text.reserve(text.size());
  EntityDecoder d(scope);
  d.Feed(text, c.text);
  // Finish writes out what the decoder still holds; without it a trailing '&' and its tail would
  // be lost.
  d.Finish(c.text);
  c.changed = d.Changes() > 0;
  return c;
}

Converted RemoveHtmlTags(std::u16string_view text) {
  Converted c;
  c.text.reserve(text.size());
  TagStripper t;
  t.Feed(text, c.text);
  t.Finish(c.text);
  c.changed = t.Changed();
  return c;
}

std::u16string LowerTagNames(std::u16string_view text) {
  std::u16string out(text);
  std::size_t i = 0;
  while ((i = out.find(u'<', i)) != std::u16string::npos) {
    if (i + 1 >= out.size() || !StartsTag(out[i + 1])) {
      ++i;
      continue;
    }
    const std::u16string_view rest = std::u16string_view(out).substr(i + 1);
    // Declarations and sections whose text is not names: left as written.
    std::u16string_view closer;
    if (StartsIgnoringCase(rest, u"!DOCTYPE")) closer = u">";
    else if (rest.starts_with(u"![CDATA[")) closer = u"]]>";
    else if (rest.starts_with(u"!--")) closer = u"-->";
    if (!closer.empty()) {
      const std::size_t end = out.find(closer, i + 1);
      // A declaration, section or comment without its closer leaves all text after it unchanged.
      if (end == std::u16string::npos) break;
      i = end + closer.size();
      continue;
    }
    char16_t quote = 0;
    // Scans to the tag's '>'. A quote closes only at the same character, so a '"' inside single
    // quotes does not end them; a tag with no '>' is lowered up to the end of the text.
    for (++i; i < out.size(); ++i) {
      const char16_t c = out[i];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == u'"' || c == u'\'') {
        quote = c;
      } else if (c == u'>') {
        break;
      } else {
        out[i] = PlatformCharLower(c);
      }
    }
  }
  return out;
}

}  // namespace kastrell
