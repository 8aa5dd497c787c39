// The running copy's side of the command link: the commands later starts
// send are queued as they arrive and carried out once the start-up has
// finished and no modal dialog is open, in the order they came. Also the
// pending cursor position and file type, which a start or a command sets and
// which the active document takes as soon as there is one.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/ShellTarget.h"
#include "app/ExecuteCommands.h"
#include "app/OpenByName.h"
#include "platform/InstanceLink.h"

namespace kastrell {

struct PendingCursorAndType {
  int line = 0;  // 1-based; 0: none
  int column = 1;
  std::string type;  // a file type's name; "": none
  bool Any() const { return line > 0 || !type.empty(); }
};

// The first file type whose name equals `name` ignoring case, or -1.
int FindFileTypeByName(std::string_view name);

// Moves the caret of the active document to the pending position (clamped
// to the document: past the last line means the last line, past a line's end
// its end, never between the halves of a surrogate pair) and gives it the
// pending type; then clears both. Nothing happens while a document is being
// opened; without an active text view the pending values are dropped.
void ApplyPendingCursorAndType(PendingCursorAndType& pending, ShellTarget& target);

class CommandHandler {
 public:
  // baseDirectory resolves relative names of hand-written commands; the
  // program's own senders always send absolute ones.
  CommandHandler(ShellTarget& target, std::string baseDirectory);

  PendingCursorAndType& Pending() { return pending_; }
  // Set once the start-up has finished; until then commands only queue.
  void SetReady(bool ready) { ready_ = ready; }
  // The program was started only to wait for commands (-dde): a print
  // command then closes the main window when it is done.
  void SetStartedForCommands(bool v) { startedForCommands_ = v; }
  // Called after each command that was carried out (a test records them).
  void SetExecutedObserver(std::function<void(const std::string&)> f) { executed_ = std::move(f); }

  void Queue(std::vector<ReceivedCommand> commands);
  bool HasQueued() const { return !queue_.empty(); }
  // Carries out the queued commands while the target is not modal; returns
  // how many were carried out. Not reentrant: a call from inside a command
  // (a question's event loop) does nothing.
  std::size_t RunQueued();

  // Carries out one execute string now; false when it is not a command.
  bool Execute(const std::string& text, const std::string& activationToken, OpenBatch& batch);

 private:
  OpenBatch& BatchOf(std::uint64_t connection);

  ShellTarget& target_;
  std::string baseDirectory_;
  PendingCursorAndType pending_;
  std::deque<ReceivedCommand> queue_;
  std::map<std::uint64_t, OpenBatch> batches_;
  std::function<void(const std::string&)> executed_;
  bool ready_ = false;
  bool running_ = false;
  bool startedForCommands_ = false;
};

}  // namespace kastrell
