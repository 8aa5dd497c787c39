/*
 * Implements the word rule of the header. SplitToolWords cuts a command line in one scan, and
 * JoinToolWords quotes words so the launcher can split them back unchanged. StripEnclosingQuotes
 * handles a single command or folder.
 */
#include "tools/ToolWords.h"

namespace kastrell {

namespace {
bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
}  // namespace

std::vector<ToolWord> SplitToolWords(std::string_view text) {
  std::vector<ToolWord> words;
  ToolWord word;
  bool inWord = false;
  std::size_t i = 0;
  // Only a started word is pushed, so runs of blanks add nothing, while a quoted empty word like
  // "" is kept.
  auto end = [&] {
    if (inWord) words.push_back(std::move(word));
    word = {};
    inWord = false;
  };
  while (i < text.size()) {
    const char c = text[i];
    if (Blank(c)) {
      end();
      ++i;
      continue;
    }
    inWord = true;
    if (c == '\'') {
      word.quoted = true;
      const std::size_t close = text.find('\'', i + 1);
      // An unclosed ' takes the rest of the text.
      const std::size_t stop = close == std::string_view::npos ? text.size() : close;
      word.text.append(text.substr(i + 1, stop - i - 1));
      i = stop + 1;
    } else if (c == '"') {
      word.quoted = true;
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) ++i;
        word.text += text[i];
      }
      // Steps past the closing quote, or past the end when the quote was never closed.
      ++i;
    } else if (c == '\\' && i + 1 < text.size()) {
      word.text += text[i + 1];
      i += 2;
    } else {
      word.text += c;
      ++i;
    }
  }
  end();
  return words;
}

std::string StripEnclosingQuotes(std::string_view text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  return std::string(text);
}

// For example, {a b, c"} joins to "a b" "c\"".
std::string JoinToolWords(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) {
    if (!out.empty()) out += ' ';
    out += '"';
    for (char c : w) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  return out;
}

}  // namespace kastrell
