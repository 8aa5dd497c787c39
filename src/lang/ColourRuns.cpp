#include "lang/ColourRuns.h"

#include <cstdlib>

namespace kastrell {

std::int32_t CompactedRunCount(const RunList& runs) {
  std::int32_t n = 0;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (i == 0 || runs[i].colour != runs[i - 1].colour) ++n;
  }
  return n;
}

bool StoreRuns(LineRecord& rec, const RunList& runs) {
  ClearDisplayCache(rec);
  if (runs.empty()) return true;
  std::int32_t n = CompactedRunCount(runs);
  auto* cache = static_cast<ColourRun*>(std::malloc(std::size_t(n) * sizeof(ColourRun)));
  if (!cache) return false;
  std::int32_t k = 0;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (i == 0 || runs[i].colour != runs[i - 1].colour) cache[k++] = runs[i];
  }
  rec.displayCache = cache;
  rec.displayCacheCount = n;
  return true;
}

}  // namespace kastrell
