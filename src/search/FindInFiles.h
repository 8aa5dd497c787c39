// Find in files: one pattern searched in many texts (the files of a folder
// tree, single files, documents in memory), one result line per match in the
// output window's form "path"(line,col):text.
//
// A text is searched in pieces: files are read, decoded and searched a few
// MiB at a time, so a file of any size costs the same bounded memory; a match
// is reported only when at least kFindInFilesOverlap units follow it in the
// piece, so no match up to that length is cut or reported twice at a border.
// Line and column are counted as the text passes, never from its start again.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CodePages.h"
#include "platform/FileSystem.h"
#include "search/RegexProgram.h"
#include "search/TextMatcher.h"

namespace kastrell {

class TextBuffer;

// The ranges of the dialog's check boxes (none checked: a folder).
enum class FindInFilesRange : int { Folder = 0, OpenDocuments = 1, ActiveDocument = 2, DocumentFolder = 3, Project = 4 };

// The find-in-files settings; they last for the session.
struct FindInFilesSettings {
  std::u16string text;
  std::u16string fileTypes;
  std::u16string folder;
  std::u16string exclude;
  bool matchCase = false;
  bool wholeWord = false;
  bool regex = false;
  bool duplicates = false;     // show every match of a line, not only the first
  bool saveOpenFiles = false;  // save modified documents before searching
  bool subfolders = false;
  FindInFilesRange range = FindInFilesRange::Folder;
  friend bool operator==(const FindInFilesSettings&, const FindInFilesSettings&) = default;
};

// The longest match that is neither cut nor reported twice at a piece border.
inline constexpr std::size_t kFindInFilesOverlap = std::size_t(1) << 20;
// The most units of a line shown after its location.
inline constexpr std::size_t kFindInFilesLineText = 1000;

// One line for the output window: a result (with its location) or an error.
struct FindInFilesLine {
  std::u16string text;
  bool hasLocation = false;
  std::string file;         // the path as stored, never parsed back from the text
  std::int64_t line = 0;    // 1-based
  std::int64_t column = 0;  // 1-based, in UTF-16 units
};

// Where the lines go and who may stop the search. A worker calls it from
// its own thread.
class FindInFilesSink {
 public:
  virtual ~FindInFilesSink() = default;
  virtual void Line(FindInFilesLine line) = 0;
  virtual bool Cancelled() const = 0;
  // The folder being listed and the number of files searched so far.
  virtual void Progress(const std::string& /*folder*/, std::uint64_t /*files*/) {}
};

// How files are decoded (as the loader opens them, without questions),
// copied when a search starts.
struct FindInFilesDecoding {
  std::int32_t defaultEncoding = 0;  // "Encoding" of section "Files"
  int ansiCodePage = 1252;
  CodePages* codePages = nullptr;  // null: bytes that are not UTF-8 or UTF-16 are Latin-1
};

// The delimiter set of a file's type (whole-word search), by its path. It
// runs on the worker: it must use data of its own, not the program's tables.
using DelimitersOfFile = std::function<std::u16string(const std::string& path)>;

// Splits file types or excludes at ";" (spaces after a ";" skipped, empty
// items dropped).
std::vector<std::u16string> SplitFindInFilesList(std::u16string_view list);
// Whether a file name matches a pattern of "*" and "?" as a whole, ignoring
// case; "." is an ordinary character, and "*.*" takes every name.
bool WildcardMatchesName(std::u16string_view pattern, std::u16string_view name);
// Whether an exclude item skips a path: an item with "*" or "?" matches one
// whole component of it, an item without them any part of it, ignoring case.
bool ExcludeMatchesPath(std::u16string_view item, std::u16string_view path);

// The search of one query over any number of texts.
class FindInFiles {
 public:
  FindInFiles(const FindInFilesSettings& settings, FindInFilesDecoding decoding, DelimitersOfFile delimitersOf,
              FindInFilesSink& sink, FileSystem& files);
  ~FindInFiles();

  // False when the find text is empty or does not compile (error() says why
  // for a regular expression).
  bool Prepare();
  const RegexError& error() const { return program_.error(); }

  // Range 0: the folder of the settings, once per file type, recursively
  // with subfolders. Links to folders are not entered; only regular files
  // (links to them included) are opened.
  void SearchFolderTree();
  // The regular files of one folder, no subfolders ("*.*"): a project entry.
  void SearchFolderFiles(const std::string& folder);
  // One file; an unreadable one gives "Error! - path".
  void SearchFile(const std::string& path);
  // A document's text in memory under the name shown; `path` is what its
  // locations hold (the title of an untitled document).
  void SearchBuffer(const TextBuffer& buffer, std::u16string_view name, const std::string& path,
                    std::u16string_view delimiters);

  std::uint64_t matches() const { return matches_; }
  std::uint64_t filesSearched() const { return files_; }
  bool Cancelled() const { return sink_.Cancelled(); }

  // A file whose decoded text is read in pieces of at most this many units
  // (tests make it small to put matches on borders).
  void SetPieceUnits(std::size_t units) { pieceUnits_ = units; }
  void SetOverlap(std::size_t units) { overlap_ = units; }
  void SetStepBudget(std::uint64_t steps) { program_.setStepBudget(steps); }

  class TextSearch;

 private:
  void WalkFolder(const std::string& folder, std::u16string_view pattern, bool recurse);
  bool Excluded(const std::string& path) const;
  void ErrorLine(const std::string& path, std::string_view reason = {});

  FindInFilesSettings settings_;
  FindInFilesDecoding decoding_;
  DelimitersOfFile delimitersOf_;
  FindInFilesSink& sink_;
  FileSystem& fs_;
  RegexProgram program_;
  std::vector<std::u16string> excludes_;
  std::uint64_t matches_ = 0;
  std::uint64_t files_ = 0;
  std::size_t pieceUnits_ = std::size_t(4) << 20;
  std::size_t overlap_ = kFindInFilesOverlap;
  std::vector<char> bytes_;  // the read buffer, kept from file to file
  std::unique_ptr<char16_t[]> units_;  // a piece's decoded units, kept too
  std::string byteNeedle_;  // the find text as ASCII bytes, when files may be skipped by it
  bool prepared_ = false, usable_ = false;
};

// The output lines find in files writes around its results.
std::u16string FindInFilesHeader();
std::u16string FindInFilesEndLine(std::uint64_t matches, bool cancelled);

}  // namespace kastrell
