/*
 * Keeps the unit store and display cache of one LineRecord. A store is either private, freed with
 * the record, or part of a shared block that is never freed here. Growth and shrinking go through
 * MoveStore, which copies the kept units into a new private store of exact size. Any record that
 * has been moved is therefore private from then on.
 */
#include "text/LineRecord.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/Memory.h"

namespace kastrell {

// Setting the count to -1 marks the cache as absent, so the painter rebuilds it.
void ClearDisplayCache(LineRecord& rec) {
  std::free(rec.displayCache);
  rec.displayCache = nullptr;
  rec.displayCacheCount = -1;
  rec.displayCachePartial = 0;
}

void ReleaseLineStore(LineRecord& rec) {
  // A store inside a shared block is only forgotten here; the block is freed with the buffer.
  if (!rec.storeInBlock) std::free(rec.text);
  rec.text = nullptr;
  rec.storeInBlock = 0;
  rec.capacity = 0;
  rec.length = 0;
  ClearDisplayCache(rec);
}

namespace {
// Moves the units into a new private store of exactly capacity units.
bool MoveStore(LineRecord& rec, std::int32_t capacity) {
  // On failure the record is left exactly as it was, and the callers rely on this.
  auto* fresh = static_cast<char16_t*>(AllocateBytes(std::size_t(capacity) * sizeof(char16_t)));
  if (!fresh) return false;
  std::int32_t keep = std::min(rec.length, capacity);
  if (keep > 0) std::memcpy(fresh, rec.text, std::size_t(keep) * sizeof(char16_t));
  // Only a private old store is freed; the new store is private either way.
  if (!rec.storeInBlock) std::free(rec.text);
  rec.text = fresh;
  rec.storeInBlock = 0;
  rec.capacity = capacity;
  return true;
}
}  // namespace

bool SetLineStoreLength(LineRecord& rec, std::int32_t n) {
  // A length of zero or less releases the store and the cache entirely, and this never fails.
  if (n <= 0) {
    ReleaseLineStore(rec);
    return true;
  }
  // A first store is sized exactly, with no slack.
  if (!rec.text) {
    auto* fresh = static_cast<char16_t*>(AllocateBytes(std::size_t(n) * sizeof(char16_t)));
    if (!fresh) return false;
    rec.text = fresh;
    rec.storeInBlock = 0;
    rec.capacity = rec.length = n;
    return true;
  }
  if (n > rec.capacity) {
    std::int64_t capacity = rec.capacity;
    // Grows in steps of a quarter of the old capacity, at least 16. For example, capacity 100 and
    // n 130 give a step of 25, so the capacity goes 100, 125, 150. Past INT32_MAX, the store is
    // sized exactly to n.
    std::int64_t step = std::max<std::int64_t>(capacity / 4, 16);
    while (capacity < n) capacity += step;
    if (capacity > INT32_MAX) capacity = n;
    if (!MoveStore(rec, std::int32_t(capacity))) return false;
    rec.length = n;
    return true;
  }
  // Shrinking to a smaller store is an economy; when memory is short the
  // larger store simply stays, so a shrink never fails.
  if (n < rec.capacity - std::max(rec.capacity / 2, 32)) MoveStore(rec, n);
  // The length is set whether or not the store moved. A capacity of 100 moves to an exact store
  // only when n is below 50, and a capacity of 40 only when n is below 8.
  rec.length = n;
  return true;
}

LineRecord MakeLineRecord(const char16_t* units, std::int32_t n) {
  LineRecord rec;
  // One extra unit is reserved for the NUL. On failure the default record is returned, with a null
  // text and length 0.
  if (!SetLineStoreLength(rec, n + 1)) return rec;
  if (n > 0) std::memcpy(rec.text, units, std::size_t(n) * sizeof(char16_t));
  rec.text[n] = 0;
  return rec;
}

}  // namespace kastrell
