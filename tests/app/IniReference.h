// The settings grammar worked on one flat text, each lookup a search from the
// start: slow, but plain enough to trust. The indexed IniBuffer must give the
// same values and the same text after the same edits.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace kastrell::test {

// Holds one text and answers each call by searching it from the start. No index is kept, so every
// edit is seen by the very next lookup.
class FlatIni {
 public:
  explicit FlatIni(std::u16string text) : t_(std::move(text)) {}
  const std::u16string& Text() const { return t_; }

  // Returns the value of the first line of the section that starts with key=, up to the next CR or
  // LF. Gives nullopt when the section or the key is missing, and an empty string for a bare key=.
  std::optional<std::u16string> Get(std::u16string_view section, std::u16string_view key) const {
    Section s = FindSection(section);
    if (!s.found()) return std::nullopt;
    Entry e = FindEntry(s, key);
    if (!e.found()) return std::nullopt;
    return t_.substr(e.value, e.valueEnd - e.value);
  }

  // Replaces a found value in place, or inserts the entry into the section, or appends a new
  // section. For example, setting T b=2 on "[S]\r\na=1\r\n\r\n" steps back over the four breaks
  // and gives "[S]\r\na=1\r\n[T]\r\nb=2\r\n\r\n".
  void Set(std::u16string_view section, std::u16string_view key, std::u16string_view value) {
    Section s = FindSection(section);
    if (s.found()) {
      Entry e = FindEntry(s, key);
      if (e.found()) {
        t_.replace(e.value, e.valueEnd - e.value, value);
        return;
      }
      // Steps back over the breaks that end the section, so the new line follows its last
      // non-blank text and the trailing blank lines stay after it.
      std::size_t at = s.end;
      while (at > s.body && IsBreak(t_[at - 1])) --at;
      t_.insert(at, u"\r\n" + std::u16string(key) + u"=" + std::u16string(value));
      return;
    }
    std::size_t at = t_.size();
    while (at > Start() && IsBreak(t_[at - 1])) --at;
    t_.insert(at, u"\r\n[" + std::u16string(section) + u"]\r\n" + std::u16string(key) + u"=" + std::u16string(value));
  }

  // Erases from the key's first unit through the value and every break after it, so blank lines
  // after the entry go with it. For example, "[S]\r\na=1\r\n\r\n[T]" becomes "[S]\r\n[T]".
  bool Erase(std::u16string_view section, std::u16string_view key) {
    Section s = FindSection(section);
    Entry e = s.found() ? FindEntry(s, key) : Entry{};
    if (!e.found()) return false;
    std::size_t end = e.valueEnd;
    while (end < t_.size() && IsBreak(t_[end])) ++end;
    t_.erase(e.key, end - e.key);
    return true;
  }

  // Erases from the '[' to the end FindSection found: through the LF before the next header, or to
  // the end of the text.
  bool EraseSection(std::u16string_view section) {
    Section s = FindSection(section);
    if (!s.found()) return false;
    t_.erase(s.open, s.end - s.open);
    return true;
  }

 private:
  static constexpr std::size_t npos = std::u16string::npos;
  struct Section {
    std::size_t open = npos, body = 0, end = 0;
    bool found() const { return open != npos; }
  };
  struct Entry {
    std::size_t key = npos, value = 0, valueEnd = 0;
    bool found() const { return key != npos; }
  };
  static bool IsBreak(char16_t c) { return c == u'\r' || c == u'\n'; }
  std::size_t Start() const { return !t_.empty() && t_[0] == 0xFEFF ? 1 : 0; }

  // A match counts only at Start() or right after an LF, so a header inside a line or [Sx] never
  // matches S. Only the first such header is used, and its section ends just after the next LF
  // followed by '['.
  Section FindSection(std::u16string_view name) const {
    const std::u16string needle = u"[" + std::u16string(name) + u"]";
    for (std::size_t i = t_.find(needle, Start()); i != npos; i = t_.find(needle, i + 1)) {
      if (i != Start() && t_[i - 1] != u'\n') continue;
      Section s;
      s.open = i;
      s.body = i + needle.size();
      const std::size_t next = t_.find(u"\n[", s.body);
      s.end = next == npos ? t_.size() : next + 1;
      return s;
    }
    return {};
  }

  // Looks for LF, key, '=' inside the section's bounds, so the key must begin its line with
  // nothing between it and '='. The search starts at body, which still holds the header's own line
  // break.
  Entry FindEntry(const Section& s, std::u16string_view key) const {
    const std::u16string needle = u"\n" + std::u16string(key) + u"=";
    const std::size_t lf = std::u16string_view(t_).substr(0, s.end).find(needle, s.body);
    if (lf == npos) return {};
    Entry e;
    e.key = lf + 1;
    e.value = lf + needle.size();
    e.valueEnd = e.value;
    while (e.valueEnd < s.end && !IsBreak(t_[e.valueEnd])) ++e.valueEnd;
    return e;
  }

  std::u16string t_;
};

}  // namespace kastrell::test
