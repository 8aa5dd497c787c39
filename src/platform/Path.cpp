/*
 * Spells, splits and compares paths by text alone, with '/' as the only separator; nothing here
 * touches the file system. Normalize folds '.', '..' and doubled separators, and Same builds on
 * it, while Absolute only prefixes a base and drops '.' parts. MatchWildcard decodes pattern and
 * name into code points with Characters, then matches them with one back-tracking point, handing
 * each '[' to MatchSet.
 */
#include "platform/Path.h"

#include <vector>

#include "platform/Utf.h"

namespace kastrell::path {

bool IsAbsolute(std::string_view p) { return !p.empty() && p[0] == kSeparator; }

std::string Join(std::string_view a, std::string_view b) {
  // An empty a would otherwise give a leading separator and turn a relative b absolute; since a is
  // non-empty past here, out.back() below is safe.
  if (IsAbsolute(b) || a.empty()) return std::string(b);
  std::string out(a);
  if (out.back() != kSeparator) out += kSeparator;
  out += b;
  return out;
}

std::string DirName(std::string_view p) {
  size_t slash = p.rfind(kSeparator);
  if (slash == std::string_view::npos) return {};
  if (slash == 0) return "/";
  return std::string(p.substr(0, slash));
}

std::string FileName(std::string_view p) {
  size_t slash = p.rfind(kSeparator);
  return std::string(slash == std::string_view::npos ? p : p.substr(slash + 1));
}

std::string Extension(std::string_view p) {
  std::string name = FileName(p);
  size_t dot = name.rfind('.');
  // A dot at 0 is a hidden file's leading dot, not an extension, so ".bashrc" has none and its
  // Stem is the whole name.
  if (dot == std::string::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

std::string Stem(std::string_view p) {
  std::string name = FileName(p);
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return name;
  return name.substr(0, dot);
}

std::string Normalize(std::string_view p) {
  bool absolute = IsAbsolute(p);
  std::vector<std::string_view> parts;
  size_t i = 0;
  // The bound is <= so that the part after the last separator, possibly empty, is still read; i =
  // j + 1 then passes the end. Example: "a/./b/../c//d/" gives parts a, c, d and so "a/c/d".
  while (i <= p.size()) {
    size_t j = p.find(kSeparator, i);
    if (j == std::string_view::npos) j = p.size();
    std::string_view part = p.substr(i, j - i);
    if (part.empty() || part == ".") {
    } else if (part == "..") {
      // A ".." pops a real name; at the start of a relative path or behind another ".." it is kept
      // ("../../x" stays), and at the root it is dropped ("/.." gives "/").
      if (!parts.empty() && parts.back() != "..") parts.pop_back();
      else if (!absolute) parts.push_back(part);
    } else {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out;
  if (absolute) out.push_back(kSeparator);
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k) out += kSeparator;
    out += parts[k];
  }
  // An empty relative result such as "a/.." becomes ".".
  if (out.empty()) out.push_back('.');
  return out;
}

std::string Absolute(std::string_view p, std::string_view base) {
  std::string full = IsAbsolute(p) ? std::string(p) : std::string(base) + kSeparator + std::string(p);
  std::string out;
  std::size_t i = 0;
  while (i < full.size()) {
    std::size_t next = full.find(kSeparator, i);
    if (next == std::string::npos) next = full.size();
    std::string_view part(full.data() + i, next - i);
    if (!part.empty() && part != ".") {
      out += kSeparator;
      out += part;
    }
    i = next + 1;
  }
  // Each non-empty part gets its own leading separator, so base "/" and p "x" give "/x", not
  // "//x"; ".." parts pass through unchanged.
  return out.empty() ? std::string(1, kSeparator) : out;
}

bool HasWildcard(std::string_view name) { return name.find_first_of("*?[") != std::string_view::npos; }

namespace {

// Code points of a name; a byte that is not part of a well-formed UTF-8
// sequence becomes 0xDC00 + byte, a value no well-formed sequence gives.
std::vector<char32_t> Characters(std::string_view s) {
  std::vector<char32_t> out;
  std::size_t i = 0;
  while (i < s.size()) {
    char32_t c = 0;
    std::size_t len = Utf8SequenceAt(s, i, c);
    out.push_back(len ? c : 0xDC00 + static_cast<unsigned char>(s[i]));
    i += len ? len : 1;
  }
  return out;
}

// Matches the set starting after '[' at p[pi]; on success pi is moved past
// the closing ']'. A '[' without its ']' is an ordinary character.
bool MatchSet(const std::vector<char32_t>& p, std::size_t& pi, char32_t c, bool& isSet) {
  std::size_t i = pi + 1;
  bool negate = i < p.size() && (p[i] == U'!' || p[i] == U'^');
  if (negate) ++i;
  std::size_t first = i;
  bool hit = false;
  // The i == first test lets a ']' right after "[" or "[!" be a member, as in "[]a]".
  while (i < p.size() && (p[i] != U']' || i == first)) {
    char32_t lo = p[i];
    // The test against ']' keeps a '-' before the closing bracket literal: "[a-]" is 'a' or '-'.
    if (i + 2 < p.size() && p[i + 1] == U'-' && p[i + 2] != U']') {
      hit = hit || (c >= lo && c <= p[i + 2]);
      i += 3;
    } else {
      hit = hit || c == lo;
      ++i;
    }
  }
  isSet = i < p.size();
  // Unclosed: the '[' matches only itself and pi stays put, so the caller steps past just the '['.
  if (!isSet) return c == U'[';
  pi = i;
  return hit != negate;
}

}  // namespace

bool MatchWildcard(std::string_view pattern, std::string_view name) {
  std::vector<char32_t> p = Characters(pattern), n = Characters(name);
  if (!n.empty() && n[0] == U'.' && (p.empty() || p[0] != U'.')) return false;
  // Iterative matching with one back-tracking point: the last '*'.
  std::size_t pi = 0, ni = 0, starP = std::string_view::npos, starN = 0;
  while (ni < n.size()) {
    if (pi < p.size() && p[pi] == U'*') {
      starP = ++pi;
      starN = ni;
      continue;
    }
    if (pi < p.size()) {
      bool isSet = false;
      std::size_t next = pi;
      bool ok = p[pi] == U'?' ? true : p[pi] == U'[' ? MatchSet(p, next, n[ni], isSet) : p[pi] == n[ni];
      if (ok) {
        // For a set, next is its ']', so this steps past the whole set; otherwise past one
        // character.
        pi = next + 1;
        ++ni;
        continue;
      }
    }
    if (starP == std::string_view::npos) return false;
    pi = starP;
    // On a mismatch after a '*', that '*' swallows one more name character and matching restarts
    // after it. Example: "*.txt" against "a.b.txt" fails at ".b" and succeeds once '*' has taken
    // "a.b".
    ni = ++starN;
  }
  while (pi < p.size() && p[pi] == U'*') ++pi;
  return pi == p.size();
}

bool Same(std::string_view a, std::string_view b) { return Normalize(a) == Normalize(b); }

int Compare(std::string_view a, std::string_view b) { return a.compare(b) < 0 ? -1 : a == b ? 0 : 1; }

}  // namespace kastrell::path
