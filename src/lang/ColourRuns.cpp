/*
 * Compacts the colour runs of one scan into a malloc'd display cache on a LineRecord. Runs that
 * repeat the previous colour are dropped. A partial scan adds one trailing sentinel run that holds
 * the covered end, and CachedRunsEnd reads it back.
 */
#include "lang/ColourRuns.h"

#include <cstdlib>

namespace kastrell {

namespace {

// Counts the runs among the first used whose colour differs from the run before them; colours A,
// A, B, A give 3.
std::int32_t CompactedCount(const RunList& runs, std::size_t used) {
  std::int32_t n = 0;
  for (std::size_t i = 0; i < used; ++i) {
    if (i == 0 || runs[i].colour != runs[i - 1].colour) ++n;
  }
  return n;
}

}  // namespace

std::int32_t CompactedRunCount(const RunList& runs) { return CompactedCount(runs, runs.size()); }

bool StoreRuns(LineRecord& rec, const RunList& runs, std::int32_t covered) {
  ClearDisplayCache(rec);
  const bool partial = covered != INT32_MAX;
  std::size_t used = runs.size();
  while (partial && used > 0 && runs[used - 1].start >= covered) --used;
  if (used == 0) return true;
  std::int32_t n = CompactedCount(runs, used);
  // The bool partial adds one slot to the allocation, for the sentinel.
  auto* cache = static_cast<ColourRun*>(std::malloc((std::size_t(n) + partial) * sizeof(ColourRun)));
  if (!cache) return false;
  std::int32_t k = 0;
  for (std::size_t i = 0; i < used; ++i) {
    if (i == 0 || runs[i].colour != runs[i - 1].colour) cache[k++] = runs[i];
  }
  // The sentinel sits at index n, past the kept runs, so displayCacheCount does not include it.
  if (partial) cache[n] = ColourRun{0, covered};
  rec.displayCache = cache;
  rec.displayCacheCount = n;
  rec.displayCachePartial = partial;
  return true;
}

std::int32_t CachedRunsEnd(const LineRecord& rec) {
  if (rec.displayCacheCount == -1) return -1;
  return rec.displayCachePartial ? rec.displayCache[rec.displayCacheCount].start : INT32_MAX;
}

}  // namespace kastrell
