/*
 * Keeps key bindings as a vector ordered by command, then key, then flags, filled either from the
 * built-in command list or from records read from a key file. Each edit keeps that order by
 * inserting at its upper bound and clears default_, which only BuiltIn sets. StoreBindings reads
 * that flag to delete the key file rather than write a table still marked default, and
 * LoadStartBindings falls back to the built-in table when no file can be read.
 */
#include "app/BindingTable.h"

#include <algorithm>
#include <cerrno>

#include "app/Directories.h"

namespace kastrell {

namespace {

bool Before(const StoredBinding& a, const StoredBinding& b) {
  // Orders by command id, then key, then flags; for example command 5 sorts before command 7
  // whatever their keys.
  return a.command != b.command ? a.command < b.command : a.key != b.key ? a.key < b.key : a.flags < b.flags;
}

}  // namespace

BindingTable BindingTable::BuiltIn() {
  BindingTable t;
  for (const CommandInfo& c : AllCommands())
    for (KeyChord k : c.keys) t.bindings_.push_back(StoredBinding::FromChord(k, c.id));
  // Stable sort keeps entries that compare equal in their AllCommands order.
  std::stable_sort(t.bindings_.begin(), t.bindings_.end(), Before);
  t.default_ = true;
  return t;
}

BindingTable BindingTable::FromStored(std::vector<StoredBinding> bindings) {
  BindingTable t;
  t.bindings_ = std::move(bindings);
  std::stable_sort(t.bindings_.begin(), t.bindings_.end(), Before);
  return t;
}

std::vector<StoredBinding> BindingTable::BindingsOf(CommandId id) const {
  std::vector<StoredBinding> out;
  for (const StoredBinding& b : bindings_)
    if (b.command == RawId(id)) out.push_back(b);
  return out;
}

std::vector<KeyChord> BindingTable::KeysOf(CommandId id) const {
  std::vector<KeyChord> keys;
  for (const StoredBinding& b : bindings_)
    if (b.command == RawId(id) && b.IsVirtualKey()) keys.push_back(b.Chord());
  return keys;
}

std::optional<CommandId> BindingTable::CommandOf(KeyChord chord) const {
  for (const StoredBinding& b : bindings_)
    if (b.IsVirtualKey() && b.Chord() == chord) return CommandId(b.command);
  return std::nullopt;
}

void BindingTable::Insert(StoredBinding b) {
  // upper_bound places b after any equal entries, so the table stays sorted and an exact duplicate
  // lands last.
  bindings_.insert(std::upper_bound(bindings_.begin(), bindings_.end(), b, Before), b);
  default_ = false;
}

void BindingTable::TakeKey(const StoredBinding& b) {
  // Drops every binding, of any command, that SameKey matches, so the key moves away from other
  // commands.
  std::erase_if(bindings_, [&](const StoredBinding& o) { return o.SameKey(b); });
  default_ = false;
}

void BindingTable::Assign(CommandId id, KeyChord chord) {
  const StoredBinding b = StoredBinding::FromChord(chord, id);
  for (const StoredBinding& o : bindings_)
    if (o.command == b.command && o.SameKey(b)) return;
  TakeKey(b);
  Insert(b);
}

void BindingTable::Remove(CommandId id, std::size_t index) {
  std::size_t n = 0;
  for (auto it = bindings_.begin(); it != bindings_.end(); ++it)
    if (it->command == RawId(id) && n++ == index) {
      bindings_.erase(it);
      default_ = false;
      return;
    }
}

void BindingTable::Default(CommandId id) {
  std::erase_if(bindings_, [&](const StoredBinding& o) { return o.command == RawId(id); });
  // The built-in keys are taken back from whichever commands hold them now.
  if (const CommandInfo* c = FindCommand(id))
    for (KeyChord k : c->keys) {
      const StoredBinding b = StoredBinding::FromChord(k, id);
      TakeKey(b);
      Insert(b);
    }
  default_ = false;
}

KeyMap BindingTable::ToKeyMap() const {
  // Table order: a key bound to several commands runs the first.
  std::vector<KeyBinding> keys;
  for (const StoredBinding& b : bindings_)
    if (b.IsVirtualKey()) keys.push_back(KeyBinding{b.Chord(), CommandId(b.command)});
  KeyMap map = KeyMap::FromBindings(keys);
  // Character bindings go in after all virtual-key bindings are in the map.
  for (const StoredBinding& b : bindings_)
    if (!b.IsVirtualKey()) map.AddCharacter(char16_t(b.key), CommandId(b.command));
  return map;
}

std::optional<BindingTable> ReadBindingFile(FileSystem& fs, const std::string& path, FileError& error) {
  std::string bytes;
  error = ReadWholeFile(fs, path, bytes);
  if (error) return std::nullopt;
  std::optional<std::vector<StoredBinding>> stored = DecodeKeyBindingFile(bytes);
  if (!stored) return std::nullopt;
  return BindingTable::FromStored(std::move(*stored));
}

FileError WriteBindingFile(FileSystem& fs, const std::string& path, const BindingTable& table) {
  const std::string bytes = EncodeKeyBindingFile(table.Bindings());
  return ReplaceFileContents(fs, path, bytes.data(), bytes.size());
}

BindingTable LoadStartBindings(FileSystem& fs, const std::string& path) {
  FileError error;
  // An empty path, a read error or an undecodable file all give the built-in table; the error is
  // dropped.
  if (std::optional<BindingTable> t = path.empty() ? std::nullopt : ReadBindingFile(fs, path, error)) return *t;
  return BindingTable::BuiltIn();
}

FileError StoreBindings(FileSystem& fs, const std::string& path, const BindingTable& table) {
  if (!table.IsDefault()) return WriteBindingFile(fs, path, table);
  FileError e = fs.Remove(path);
  // A missing file already means the built-in table, so ENOENT counts as success.
  if (e.code == ENOENT) e = {};
  return e;
}

std::string DefaultKeyFilePath() {
  const std::string& ini = AppDirectories().ini;
  return ini.empty() ? std::string() : ini + "/default.key";
}

}  // namespace kastrell
