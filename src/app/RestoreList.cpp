/*
 * Keeps the restore list in memory, oldest record last-but-newest at the end, with one record per
 * path. Add appends and removes older records of the path, and Find searches from the newest. Load
 * and Save reverse the order for the ini file and cap it at kRestoreFileEntries. RestoreListHooks
 * run Find and Add under GuardAllocation for the documents.
 */
#include "app/RestoreList.h"

#include <algorithm>
#include <memory>

#include "app/DocumentRecords.h"
#include "app/IniFiles.h"
#include "app/IniStore.h"
#include "platform/Memory.h"

namespace kastrell {

namespace {
constexpr std::u16string_view kRestore = u"Restore";
}  // namespace

void RestoreList::Add(RememberedState record) {
  if (!StorablePath(record.path)) return;
  // Appended first: when memory runs out nothing has changed.
  entries_.push_back(std::move(record));
  const std::string& path = entries_.back().path;
  // older points at the record just appended. remove_if covers only the records before it, and the
  // erase then closes the gap. For example [A, B, A] plus a new A becomes [B, A(new)].
  const auto older = entries_.end() - 1;
  entries_.erase(std::remove_if(entries_.begin(), older, [&](const RememberedState& r) { return r.path == path; }),
                 older);
}

std::optional<RememberedState> RestoreList::Find(const std::string& path) const {
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
    if (it->path == path) return *it;
  return std::nullopt;
}

void RestoreList::Load(const IniBuffer* ini) {
  entries_.clear();
  // Count is clamped to 0..50: -3 reads nothing and 80 reads 50.
  const int count = std::clamp(IniStore::GetInt(ini, kRestore, u"Count", 0), 0, int(kRestoreFileEntries));
  // On disk the newest comes first; in memory it comes last.
  std::vector<RememberedState> newestFirst;
  for (int i = 0; i < count; ++i) {
    std::optional<RememberedState> r = ReadDocumentRecord(ini, NumberedSection(kRestore, i));
    // Reading stops at the first section that cannot be read. A record with an empty path is
    // skipped, but reading goes on past it.
    if (!r) break;
    if (!r->path.empty()) newestFirst.push_back(std::move(*r));
  }
  entries_.assign(std::make_move_iterator(newestFirst.rbegin()), std::make_move_iterator(newestFirst.rend()));
}

bool RestoreList::Save(IniBuffer* ini) const {
  const std::size_t count = std::min(entries_.size(), kRestoreFileEntries);
  bool ok = IniStore::SetInt(ini, kRestore, u"Count", int(count));
  for (std::size_t i = 0; i < count; ++i) {
    const std::u16string section = NumberedSection(kRestore, int(i));
    // Clears the section first so keys left by a record written there before do not mix into this
    // one.
    IniStore::DeleteSection(ini, section);
    // Index size-1-i writes the newest record first. Because ok comes last, every record is still
    // written after one fails.
    ok = WriteDocumentRecord(ini, section, entries_[entries_.size() - 1 - i]) && ok;
  }
  DeleteNumberedSectionsFrom(ini, kRestore, int(count));
  return ok;
}

void RestoreList::Load() {
  IniStore::ReadFile(IniPath(kRestoreIni), [&](const IniBuffer* ini) { Load(ini); });
}

bool RestoreList::Save() const {
  return IniStore::Edit(IniPath(kRestoreIni), [&](IniBuffer* ini) { return Save(ini); });
}

std::optional<RememberedState> RestoreListHooks::FindRememberedState(const std::string& path) {
  // On a failed allocation the lookup returns no record.
  return GuardAllocation([&] { return list_.Find(path); }, std::optional<RememberedState>());
}

void RestoreListHooks::RememberState(const RememberedState& state) {
  GuardAllocation([&] {
    list_.Add(state);
    return true;
  }, false);
}

RestoreList& AppRestoreList() {
  static RestoreList list;
  return list;
}

}  // namespace kastrell
