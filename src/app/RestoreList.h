// The restore list: where recently closed documents had their caret, which
// lines were marked and which encoding they were read in, so that opening
// one again puts everything back. Kept in memory while the program runs
// (oldest first) and in restore_u.ini between runs (the 50 newest, newest
// first). Paths compare exactly, as document paths do.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "text/DocumentHooks.h"

namespace kastrell {

struct IniBuffer;

inline constexpr std::size_t kRestoreFileEntries = 50;

class RestoreList {
 public:
  // Appends the record as the newest, dropping older records of the same
  // path. A path that cannot be stored is not recorded.
  void Add(RememberedState record);
  // The newest record of the path.
  std::optional<RememberedState> Find(const std::string& path) const;
  const std::vector<RememberedState>& Entries() const { return entries_; }
  void Clear() { entries_.clear(); }

  // Replaces the list by the file's: "Restore" / "Count" (at most 50) and the
  // sections "Restore\0" ... read until the first missing one.
  void Load(const IniBuffer* ini);
  // Writes the 50 newest records, newest first, and removes the sections of
  // longer lists written before.
  bool Save(IniBuffer* ini) const;
  // The same on restore_u.ini of AppDirectories().
  void Load();
  bool Save() const;

 private:
  std::vector<RememberedState> entries_;
};

// The application's restore list.
RestoreList& AppRestoreList();

// The restore list's part of the document hooks: a front end derives its
// hooks from this class, so that documents find and record their state here.
class RestoreListHooks : public DocumentHooks {
 public:
  explicit RestoreListHooks(RestoreList& list) : list_(list) {}
  std::optional<RememberedState> FindRememberedState(const std::string& path) override;
  // A record that cannot be stored for want of memory is dropped.
  void RememberState(const RememberedState& state) override;

 private:
  RestoreList& list_;
};

}  // namespace kastrell
