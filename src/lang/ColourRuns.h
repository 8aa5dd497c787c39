// The colour runs a scan produces, and their compaction into a line's
// display cache.
#pragma once
#include <cstdint>
#include <vector>

#include "text/LineRecord.h"

namespace kastrell {

using RunList = std::vector<ColourRun>;

// Appends runs in increasing order of start; a run that starts where the
// previous one starts replaces its colour (the earlier one would be empty).
inline void EmitRun(RunList& runs, std::uint32_t colour, std::int32_t start) {
  if (!runs.empty() && runs.back().start >= start) {
    runs.back().colour = colour;
    return;
  }
  runs.push_back(ColourRun{colour, start});
}

// Writes the runs into the record's display cache, dropping every run whose
// colour equals the one before it; the cache key is the number kept. No runs
// leave the key at -1. Returns false (cache left stale) when memory ran out.
// With covered, the runs colour only the line's units before it (a scan that
// left off there): runs from it on are dropped and the cache is partial.
bool StoreRuns(LineRecord& rec, const RunList& runs, std::int32_t covered = INT32_MAX);

// The units the record's display cache colours: INT32_MAX for the whole
// line, the end of a partial cache, -1 when the cache is stale.
std::int32_t CachedRunsEnd(const LineRecord& rec);

// The number of runs StoreRuns keeps.
std::int32_t CompactedRunCount(const RunList& runs);

}  // namespace kastrell
