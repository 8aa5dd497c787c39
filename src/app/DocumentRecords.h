// What the workspace, the restore list and the projects share in their INI
// files: numbered sections ("Workspace\0", "Workspace\1", ...), the removal of
// the numbered sections a shorter list left behind, and the record of one
// document (path, caret, marked lines, encoding).
//
// Everything read is checked: a caret is never negative, marked lines are
// 1-based and positive, a marker list is used only when its length matches
// its count, and an encoding outside the code page numbers counts as none.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/DocumentHooks.h"

namespace kastrell {

struct IniBuffer;
class TextBuffer;
class CMyEditDoc;

// "%s\%d": base, a backslash and n in decimal.
std::u16string NumberedSection(std::u16string_view base, std::int32_t n);
// Deletes the sections base\first, base\first+1, ... while they exist.
void DeleteNumberedSectionsFrom(IniBuffer* ini, std::u16string_view base, std::int32_t first);

// A path that survives the trip through the UTF-16 settings files: valid
// UTF-8 and not empty. Paths that are not are never stored, since they would
// come back naming another file.
bool StorablePath(std::string_view path);

// The keys "File", "Line", "Index", "Marker Count", "Marker", "Converter" of
// one section. nullopt when "File" is missing; an empty "File" reads as an
// empty path, which callers skip.
std::optional<RememberedState> ReadDocumentRecord(const IniBuffer* ini, std::u16string_view section);
// Writes the keys into the section, which the caller has emptied (keys of
// its own follow); "Marker" only when there are marked lines, and only the
// first kMaxStoredMarks of them, which nearly fill the longest settings line.
inline constexpr std::size_t kMaxStoredMarks = 4000;
bool WriteDocumentRecord(IniBuffer* ini, std::u16string_view section, const RememberedState& record);

// The record of an open document: its path, the caret given (its first
// view's), its marked lines (1-based) and its encoding.
RememberedState DocumentState(const CMyEditDoc& doc, TextPos caret);

// Marks the listed 1-based lines that exist; never clears a mark.
void MarkLines(TextBuffer& text, const std::vector<std::int32_t>& oneBasedLines);

}  // namespace kastrell
