// The active key bindings: six-byte bindings sorted by command, then key,
// which the keyboard page edits and "default.key" keeps, and from which the
// key map is made. The built-in table is the registry's default keys.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "app/KeyBindingFile.h"
#include "app/KeyMap.h"
#include "platform/FileSystem.h"

namespace kastrell {

class BindingTable {
 public:
  // The registry's default keys, marked as the default table.
  static BindingTable BuiltIn();
  // Bindings as a file holds them (sorted here); not the default table.
  static BindingTable FromStored(std::vector<StoredBinding> bindings);

  const std::vector<StoredBinding>& Bindings() const { return bindings_; }
  // Whether the table is the built-in one as Reset All left it: OK then
  // deletes "default.key" instead of writing it.
  bool IsDefault() const { return default_; }

  // Every binding of a command (character bindings too) in table order.
  std::vector<StoredBinding> BindingsOf(CommandId id) const;
  // The virtual-key bindings of a command in table order.
  std::vector<KeyChord> KeysOf(CommandId id) const;
  // The command that runs a key: the first in table order.
  std::optional<CommandId> CommandOf(KeyChord chord) const;

  // Gives the key to the command, taken first from every command that had
  // it; nothing when the command has it already.
  void Assign(CommandId id, KeyChord chord);
  // Removes the command's binding at index of BindingsOf.
  void Remove(CommandId id, std::size_t index);
  // The command's keys become its built-in ones, each taken from any other
  // command first.
  void Default(CommandId id);
  void ResetAll() { *this = BuiltIn(); }

  // The key map these bindings make (with the pane's fixed keys).
  KeyMap ToKeyMap() const;

 private:
  void Insert(StoredBinding b);
  void TakeKey(const StoredBinding& b);
  std::vector<StoredBinding> bindings_;
  bool default_ = false;
};

// The table at start: "default.key" of the INI folder when it reads as a
// binding file, else the built-in one (an unreadable file is ignored).
BindingTable LoadStartBindings(FileSystem& fs, const std::string& path);
// What OK does with "default.key": deleted for the default table, written
// through the safe replace otherwise. An absent file to delete is no error.
FileError StoreBindings(FileSystem& fs, const std::string& path, const BindingTable& table);
// A binding file read for Load: nothing when it is not one.
std::optional<BindingTable> ReadBindingFile(FileSystem& fs, const std::string& path, FileError& error);
FileError WriteBindingFile(FileSystem& fs, const std::string& path, const BindingTable& table);

// "default.key" in the INI folder.
std::string DefaultKeyFilePath();

}  // namespace kastrell
