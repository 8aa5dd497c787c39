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
bool StoreRuns(LineRecord& rec, const RunList& runs);

// The number of runs StoreRuns keeps.
std::int32_t CompactedRunCount(const RunList& runs);

}  // namespace kastrell
