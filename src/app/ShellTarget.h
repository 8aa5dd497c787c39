// What the start-up and the command handler need from the editor's windows.
// The main window implements it; the logic that decides which names to open,
// in which mode and when, stays in the core.
#pragma once
#include <string>

#include "platform/CodePages.h"
#include "text/TextPos.h"

namespace kastrell {

class CMyEditDoc;
struct LoadBatch;

struct OpenFlags {
  bool readOnly = false;
  bool noRecent = false;      // the file and its folder stay out of the recent lists
  bool silentCreate = false;  // a missing file is created without asking (the Open dialog's choice)
  bool exactName = false;     // the name is never a wildcard pattern (a name the Open dialog accepted)
  CodePage encoding;          // the load's encoding override (number 0: none)
  LoadBatch* loadBatch = nullptr;  // the questions of loads opened together; null: none
};

struct PrinterChoice {
  std::string printer, driver, port;
};

class ShellTarget {
 public:
  virtual ~ShellTarget() = default;
  // Opens one document: a local file that exists (or was just created) or a
  // remote name. The target makes the document read-only when asked and,
  // unless noRecent, adds the path and its folder to the recent lists. An
  // already open document is activated. False when the open failed; the
  // target has shown why.
  virtual bool OpenDocument(const std::string& path, const OpenFlags& flags) = 0;
  virtual void NewDocument() = 0;
  // Opens path, prints it directly (to printer when given, else to the
  // default printer) and closes it again.
  virtual bool PrintDocument(const std::string& path, const PrinterChoice* printer) = 0;
  // Shows the main window (restored when minimized, otherwise as it is) and
  // brings it to the front; activationToken is the sender's
  // XDG_ACTIVATION_TOKEN or DESKTOP_STARTUP_ID, "" when it had none.
  virtual void Activate(const std::string& activationToken) = 0;
  // When exactly one document is open, untitled, the first of its kind and
  // not modified, closes it, so that a file opened from outside takes its
  // place.
  virtual void CloseUntouchedUntitled() = 0;
  virtual int DocumentCount() = 0;
  // Whether a modal dialog, question or operation is open: commands wait.
  virtual bool ModalActive() = 0;
  // Whether a document is being opened right now (a pending cursor waits).
  virtual bool OpeningDocument() { return false; }
  // The document of the active text view; null when none is active.
  virtual CMyEditDoc* ActiveTextDocument() = 0;
  // Puts the active view's caret at pos, a position inside its document.
  virtual void SetCaret(TextPos pos) = 0;
  // Closes the main window: the program was started only to print.
  virtual void CloseMainWindow() = 0;
};

}  // namespace kastrell
