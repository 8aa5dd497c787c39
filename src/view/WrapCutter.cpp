#include "view/WrapCutter.h"

#include <algorithm>

#include "view/FontMetrics.h"

namespace kastrell {

namespace {

bool IsBlank(char16_t u) { return u == u' ' || u == u'\t'; }
bool SticksToCjk(char16_t u) { return u == u'.' || u == u',' || u == u'\'' || u == u'"'; }

// Gives a cut inside a surrogate pair to the pair's start (or past the pair
// when it is the row's only content).
std::int32_t KeepPairs(const char16_t* text, std::int32_t start, std::int32_t g, std::int32_t remaining) {
  if (g <= 0 || g >= remaining) return g;
  if (IsLowSurrogateUnit(text[start + g]) && IsHighSurrogateUnit(text[start + g - 1])) return g > 1 ? g - 1 : g + 1;
  return g;
}

}  // namespace

void CutLineRows(std::u16string_view view, std::int32_t line, std::int32_t from, std::int32_t to,
                 const WrapRules& rules, const WrapMeasure& measure, std::vector<RowEntry>& out) {
  const char16_t* text = view.data();
  const std::int32_t n = std::clamp(to, 0, std::int32_t(view.size()));
  from = std::clamp(from, 0, n);
  if (n - from <= 0) {
    out.push_back(RowEntry{line, from, 0});
    return;
  }
  std::int64_t limit = std::max<std::int64_t>(rules.limit, 1);
  std::int32_t start = from, remaining = n - from;
  bool first = true;
  while (remaining > 0) {
    // How many units fit, measured from 0 at the row's start.
    std::int32_t g = 0;
    std::int64_t sum = 0;
    while (g < remaining) {
      const std::int64_t adv = rules.columnMode ? measure.ColumnAdvance(text, start + g, n, sum)
                                                : measure.Advance(text, start + g, n, sum);
      if (sum + adv > limit) break;
      sum += adv;
      ++g;
    }
    if (g == 0) g = 1;
    if (g < remaining) {
      const char16_t u = text[start + g];
      if (IsBlank(u)) {
        if (!IsBlank(text[start + g - 1])) ++g;  // a single blank ends the row
      } else if (!IsCjkUnit(u)) {
        std::int32_t o = g;
        for (; o >= 1; --o) {
          const char16_t before = text[start + o - 1];
          if (IsBlank(before) || (IsCjkUnit(before) && !SticksToCjk(text[start + o]))) break;
        }
        if (o >= 1) {
          bool allBlank = true;
          for (std::int32_t i = 0; i < o && allBlank; ++i) allBlank = IsBlank(text[start + i]);
          if (!allBlank) g = o;
        }
      }
      g = KeepPairs(text, start, g, remaining);
    }
    if (rules.formFeeds) {
      // A form feed ends the row just before it and fills the page with blank rows.
      for (std::int32_t i = 0; i < g; ++i) {
        if (text[start + i] != u'\f') continue;
        out.push_back(RowEntry{line, start, i});
        const std::int64_t lpp = std::max(rules.linesPerPage, 1);
        const std::int64_t before = std::int64_t(out.size()) - 1;
        for (std::int64_t k = lpp - (before % lpp) - 1; k > 0; --k) out.push_back(RowEntry{line, 1, 0});
        start += i + 1;
        remaining -= i + 1;
        g = -1;
        break;
      }
      if (g < 0) continue;
    }
    out.push_back(RowEntry{line, start, g});
    start += g;
    remaining -= g;
    if (first) {
      first = false;
      if (rules.autoIndent && remaining > 0) {
        // Continuation rows start at the line's indent: the limit shrinks by
        // it, in the limit's own unit.
        const std::int64_t lead = rules.columnMode ? measure.LeadingColumns(line) : measure.LeadingPixels(line);
        if (lead < limit) limit = std::max<std::int64_t>(limit - lead, 1);
      }
    }
  }
}

}  // namespace kastrell
