// The edited copy of the file-type table behind the preferences' file types
// page: types added, removed and moved, fields checked, and the commit that
// writes setting_u.ini and gives the open documents their types again,
// rescanning only those whose type or its syntax data changed.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lang/FileTypes.h"

namespace kastrell {

class CMyEditDoc;

// One type of the copy, in table order.
struct EditedFileType {
  FileType type;          // its completion table is not copied
  std::u16string syntax;  // "Syntax file"
  std::array<std::uint32_t, kTypeColorCount> colors{};
  int origin = -1;        // the index in the table it was copied from; -1: added
};

// A picked colour as stored for a syntax slot: pure white becomes 0xFEFEFE,
// since 0xFFFFFF marks the text colour.
std::uint32_t PickedSlotColor(std::uint32_t rgb);

// The fields the page checks before anything is written.
enum class FileTypeField { None, Description, Extensions, Wildcard, FirstLine, Function, Function2, Syntax,
                           Completion, IndentOpen, IndentClose, EndOfStatement };

struct FileTypeProblem {
  int type = -1;  // table index of the copy
  FileTypeField field = FileTypeField::None;
  unsigned stringId = 0;  // the message that says why
};

// The extensions a user typed, split at ";" with blanks trimmed: "*.py" and
// ".py" are stored as "py"; empty items are dropped.
std::vector<std::u16string> ParseExtensions(std::u16string_view text);
// The character of an indent field: empty is 0; more than one UTF-16 unit is
// refused.
std::optional<char16_t> ParseIndentCharacter(std::u16string_view text);
// CR, LF or NUL in a text field.
bool HasLineBreakOrNul(std::u16string_view text);

class FileTypeEdit {
 public:
  explicit FileTypeEdit(const FileTypeTable& table);

  int Count() const { return int(rows_.size()); }
  const EditedFileType& Row(int index) const { return rows_[std::size_t(index)]; }
  EditedFileType& Row(int index) { return rows_[std::size_t(index)]; }
  // Display order: a permutation of the indices.
  const std::vector<std::uint8_t>& Seq() const { return seq_; }
  int DisplayPosition(int index) const;

  // A new custom type at the end of the table and of the display order;
  // -1 when the table is full.
  int Add(std::u16string description);
  // Removes a custom type; later custom types move down one index (their
  // sections are positional) and the display order follows. False for a
  // built-in type.
  bool Remove(int index);
  // Moves the type at a display position one place up (-1) or down (+1);
  // matching keeps the table order.
  bool Move(int position, int delta);

  // The first field of the copy that cannot be stored, or none.
  std::optional<FileTypeProblem> Check() const;
  // Whether anything differs from the table the copy was made from.
  bool Changed(const FileTypeTable& table) const;
  // The new index of every index of the original table (-1: removed).
  std::vector<int> Remap(int originalCount) const;

 private:
  std::vector<EditedFileType> rows_;
  std::vector<std::uint8_t> seq_;
};

// What a commit did to the open documents.
struct FileTypeCommitReport {
  int rescanned = 0;  // took their type again (syntax data acquired, scan states recomputed)
  int relaid = 0;     // kept their syntax data and took new layout values only
};

// Writes the copy to setting_u.ini and the per-user values; false (nothing
// changed in memory) when a file could not be written. Then the table takes
// the copy and every document given takes its type again: a document chosen
// by the user keeps its type (renumbered), any other is matched again by
// path and first line; a document whose type was removed is matched again.
// Only a document whose type index, syntax file, colours or completion file
// changed is rescanned; one whose layout values alone changed is laid out
// again through the hooks' valuesChanged.
bool CommitFileTypes(const FileTypeEdit& edit, const std::vector<CMyEditDoc*>& documents,
                     FileTypeCommitReport* report = nullptr);

}  // namespace kastrell
