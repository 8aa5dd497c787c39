// The cliptext library file (.ctl): a title, an optional description, a sort
// flag and named snippets. A library is ANSI bytes or UTF-16 LE after FF FE,
// and keeps its form: its texts are held as "units" of that form (one byte
// per unit for ANSI, one UTF-16 unit otherwise), so that reading and writing
// a library gives back its bytes exactly.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kastrell {

enum class CliptextForm { Ansi, Utf16 };

struct CliptextItem {
  std::u16string title;  // units of the library's form
  std::u16string body;
  friend bool operator==(const CliptextItem&, const CliptextItem&) = default;
};

struct CliptextLibrary {
  CliptextForm form = CliptextForm::Ansi;
  std::u16string title;        // units
  std::u16string description;  // units; empty: no "#INFO" block
  bool sort = true;            // no "#SORT=" line: sorted
  std::vector<CliptextItem> items;  // in file order as read; in list order once shown
  friend bool operator==(const CliptextLibrary&, const CliptextLibrary&) = default;
};

// Parses the bytes of a library. Bare LF line ends are read as CR LF, so a
// "#" line after one ends a body as it does after CR LF. False when the
// first line is not "#TITLE=" with a title: the file is no library.
bool ParseCliptext(std::string_view bytes, CliptextLibrary& library);
// Only the form and title of a library (the library list needs no more).
bool ReadCliptextHeader(std::string_view bytes, CliptextForm& form, std::u16string& title);
// The bytes of the library: header, "#INFO" block when there is a
// description, "#SORT=", every item, a final "#"; CR LF line ends.
std::string WriteCliptext(const CliptextLibrary& library);

// Units of a form as text to show, and back. ANSI units are decoded with the
// ANSI code page strictly, else as code page 1252.
std::u16string CliptextUnitsToText(CliptextForm form, std::u16string_view units);
// Text as units of form; nullopt when the ANSI code page lacks a character.
std::optional<std::u16string> CliptextTextToUnits(CliptextForm form, std::u16string_view text);
// Every text of the library converted from ANSI units to UTF-16.
void ConvertCliptextToUtf16(CliptextLibrary& library);

// A title as typed, pasted or dropped: line breaks become blanks, so a title
// can never start a directive line of its own.
std::u16string CliptextTitle(std::u16string_view typed);
// A body as typed: every line break becomes CR LF.
std::u16string CliptextBody(std::u16string_view typed);
// The first line (1-based) of a body that starts with "#": it would end the
// item when the library is next read. nullopt when there is none.
std::optional<std::size_t> CliptextBodyDirectiveLine(std::u16string_view body);

// Title order, ignoring case.
bool CliptextTitleLess(std::u16string_view a, std::u16string_view b);
// Where a title goes in a sorted list: before the first title that compares
// greater.
std::size_t CliptextSortedPosition(const std::vector<CliptextItem>& items, std::u16string_view title);
// Sorts the items by title (stable), ignoring case.
void SortCliptextItems(std::vector<CliptextItem>& items);

}  // namespace kastrell
