// The macros of tool arguments and initial folders: $(FilePath) and the other
// file, caret and program values, and %NAME% environment references. They
// expand inside the words of the word rule (ToolWords.h): a value is never
// scanned again and never splits or joins words; only the typed text of
// $(Prompt) and the documents of $(WindowList) become words of their own.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kastrell {

// Where the macros' values come from: the active document and its view, the
// program, the dialogs. Each is asked only when its macro is met.
class ToolMacroSource {
 public:
  virtual ~ToolMacroSource() = default;
  virtual bool HasDocument() = 0;
  // The document's path. With offerSave an untitled document is offered for
  // saving first; "" when it still has none.
  virtual std::string DocumentPath(bool offerSave) = 0;
  // The caret's line and column as the status bar shows them.
  virtual int CaretLine() = 0;
  virtual int CaretColumn() = 0;
  virtual std::u16string SelectionText() = 0;  // "" without a selection
  virtual std::u16string CurrentWord() = 0;
  // Copies the selection (without one, the whole text) to the clipboard.
  virtual void CopySelection() = 0;
  virtual std::string AppDir() = 0;
  virtual std::string ProjectName() = 0;
  virtual std::string DirWin() = 0;
  // The documents chosen in the window list; nullopt when cancelled.
  virtual std::optional<std::vector<std::string>> ChooseWindows() = 0;
  // The text typed into the prompt ("" when skipped); nullopt when cancelled.
  virtual std::optional<std::u16string> PromptArgument() = 0;
  virtual std::optional<std::string> Environment(const std::string& name) = 0;
};

enum class ExpandFailure {
  None,
  NoFileName,  // a file macro on a document that has no path (message 23460)
  Cancelled,   // the window list or the prompt was cancelled
};

struct ExpandedWords {
  std::vector<std::string> words;  // UTF-8
  ExpandFailure failure = ExpandFailure::None;
  bool ok() const { return failure == ExpandFailure::None; }
};

// The argument: split into words, each expanded; an unquoted word that comes
// out empty is dropped.
// Event tools pass offerSave false: a document without a path fails at once.
ExpandedWords ExpandToolArgs(std::u16string_view argument, ToolMacroSource& source, bool offerSave = true);
// A command or an initial folder: one word whatever it holds (enclosing double
// quotes dropped), expanded; empty when it comes out empty.
ExpandedWords ExpandToolWord(std::u16string_view text, ToolMacroSource& source, bool offerSave = true);

// The file macros' values for a path ("v1.2/Makefile" has no extension: only
// the name is searched for ".").
struct FileMacroValues {
  std::string path, dir, name, nameNoExt, pathNoDrive, ext;
};
FileMacroValues FileMacros(const std::string& path);

}  // namespace kastrell
