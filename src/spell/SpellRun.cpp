#include "spell/SpellRun.h"

#include "platform/Utf.h"
#include "spell/SpellSession.h"
#include "spell/WordCutter.h"

namespace kastrell {

// Walks the text word by word. Replace All answers are applied silently, URLs may be skipped, and
// each word the session rejects is selected and answered through the host. delta is the running
// length change from replacements, and it keeps later document offsets right. A failed Select or
// Replace means the document no longer matches the text, which ends the run as TextChanged.
SpellOutcome RunSpellCheck(SpellSession& session, std::u16string_view text, std::int64_t base, SpellHost& host) {
  const SpellSettings& settings = session.Settings();
  WordCutter cutter(settings.ignoreHtml);
  ReplaceAllMap replaceAll;
  SpellOutcome out;
  std::int64_t delta = 0;  // how much the replacements so far moved the later words
  const std::size_t length = text.size();
  int shown = -1;
  std::size_t pos = 0;
  auto replace = [&](std::size_t index, std::u16string_view word, std::u16string_view replacement) {
    if (!host.Replace(base + static_cast<std::int64_t>(index) + delta, word, replacement)) return false;
    // Replacing "dont" with "don't" adds 1, so every later word lies one unit further on in the
    // document.
    delta += static_cast<std::int64_t>(replacement.size()) - static_cast<std::int64_t>(word.size());
    ++out.replaced;
    return true;
  };
  while (pos < length) {
    if (host.Cancelled()) {
      out.end = SpellOutcome::End::Cancelled;
      return out;
    }
    // At pos 50 of 200 units this is 25. Progress is called only when the percent changes.
    const int percent = static_cast<int>(static_cast<std::int64_t>(pos) * 100 / static_cast<std::int64_t>(length));
    if (percent != shown) host.Progress(shown = percent);

    const std::size_t start = cutter.NextWordStart(text, pos);
    if (start >= length) break;
    std::size_t take = std::min(WordCutter::WordEnd(text, start) - start, kMaxSpellWord);
    // A longer word goes on as the next word, but a surrogate pair stays whole.
    if (take == kMaxSpellWord && IsHighSurrogate(text[start + take - 1])) --take;
    // pos is set before the quote trimming, so the next search starts after the whole piece.
    pos = start + take;

    std::size_t first = start, last = start + take;
    while (first < last && text[first] == u'\'') ++first;
    while (last > first && text[last - 1] == u'\'') --last;
    const std::u16string_view word = text.substr(first, last - first);
    // One letter is no word, and text without a Latin letter (Chinese, say)
    // is not for the English dictionaries.
    if (word.size() < 2 || !HasLatinLetter(word)) continue;
    ++out.checked;

    // An answer stored by Replace All is applied without asking again, and the word still counts
    // as checked.
    if (auto replacement = replaceAll.Find(word)) {
      if (!replace(first, word, *replacement)) {
        out.end = SpellOutcome::End::TextChanged;
        return out;
      }
      continue;
    }
    if (settings.ignoreUrl && WordCutter::StartsUrl(text, word, start + take)) {
      pos = WordCutter::UrlEnd(text, start + take);
      continue;
    }
    std::u16string engineReplacement;
    const int verdict = session.CheckWord(word, &engineReplacement);
    if (verdict == 0) continue;

    SpellStop stop;
    stop.word = std::u16string(word);
    stop.index = static_cast<std::int64_t>(first);
    stop.offset = base + stop.index + delta;
    // A verdict with only replacement bits offers the engine's replacement as its one suggestion.
    // A misspelt word gets the first suggestion depth, 35.
    if (!(verdict & 1)) stop.suggestions.push_back(std::move(engineReplacement));
    else if (host.WantsSuggestions()) stop.suggestions = session.Suggest(word, 35);
    if (!host.Select(stop.offset, word)) {
      out.end = SpellOutcome::End::TextChanged;
      return out;
    }
    const SpellAnswer answer = host.Ask(stop);
    using Kind = SpellAnswer::Kind;
    if (answer.kind == Kind::Cancel) {
      out.end = SpellOutcome::End::Cancelled;
      return out;
    }
    if (answer.kind == Kind::Replace || answer.kind == Kind::ReplaceAll) {
      if (!replace(first, word, answer.replacement)) {
        out.end = SpellOutcome::End::TextChanged;
        return out;
      }
      if (answer.kind == Kind::ReplaceAll) replaceAll.Add(word, answer.replacement);
    }
  }
  // The loop can end by running out of words while a cancel is pending, so Cancelled is checked
  // once more.
  if (host.Cancelled()) out.end = SpellOutcome::End::Cancelled;
  return out;
}

}  // namespace kastrell
