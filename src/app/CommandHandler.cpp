/*
 * Carries out execute strings sent by other starts: RunQueued takes the queued commands one by
 * one, and each gets the OpenBatch of its connection. Execute parses a string and either opens or
 * prints a file, sets the pending cursor or file type, activates the window, or creates a
 * document. A pending cursor and type is applied to the active text document once no document is
 * being opened.
 */
#include "app/CommandHandler.h"

#include <algorithm>
#include <cstdio>

#include "app/RecentLists.h"
#include "lang/FileTypes.h"
#include "platform/Path.h"
#include "text/CMyEditDoc.h"
#include "platform/Utf.h"
#include "text/CharTables.h"

namespace kastrell {

namespace {

// These are the verbs that name a file; BatchOf counts them to size a connection's batch.
bool OpensOrPrints(ExecuteVerb v) {
  return v == ExecuteVerb::Open || v == ExecuteVerb::OpenRead || v == ExecuteVerb::OpenNoMru ||
         v == ExecuteVerb::Print || v == ExecuteVerb::PrintTo;
}

// Compares UTF-16 unit by unit through UpperUnit, so the two halves of a surrogate pair are
// compared separately.
bool SameIgnoringCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperUnit(a[i]) != UpperUnit(b[i])) return false;
  }
  return true;
}

// The caret position nearest to the pending one inside the document.
TextPos ClampedPosition(const TextBuffer& buffer, int line, int column) {
  std::int32_t l = std::min<std::int32_t>(line, buffer.LineCount()) - 1;
  std::u16string_view text = buffer.LineView(l);
  // The 1-based column becomes 0-based and is clamped to the line's length. The sum is done in 64
  // bits, so a huge column cannot overflow.
  std::int32_t c = std::min<std::int64_t>(std::int64_t(column) - 1, std::int64_t(text.size()));
  // A position on a low surrogate right after a high surrogate steps back to the start of the
  // pair. For the units a, D83D, DE00, column 3 gives c = 2, which becomes 1.
  if (c > 0 && c < std::int32_t(text.size()) && text[std::size_t(c)] >= 0xDC00 && text[std::size_t(c)] <= 0xDFFF &&
      text[std::size_t(c) - 1] >= 0xD800 && text[std::size_t(c) - 1] <= 0xDBFF) {
    --c;
  }
  return TextPos{l, c};
}

}  // namespace

// The UTF-8 name is converted to UTF-16 and the types are searched in table order.
int FindFileTypeByName(std::string_view name) {
  std::u16string wanted = Utf8ToUtf16(name);
  const FileTypeTable& table = AppFileTypes();
  for (int i = 0; i < table.Count(); ++i) {
    if (SameIgnoringCase(table.types[std::size_t(i)].description, wanted)) return i;
  }
  return -1;
}

void ApplyPendingCursorAndType(PendingCursorAndType& pending, ShellTarget& target) {
  // While a document opens, the pending values stay for a later call. Otherwise they are cleared
  // at the end even when there is no active text document or the type is unknown.
  if (!pending.Any() || target.OpeningDocument()) return;
  if (CMyEditDoc* doc = target.ActiveTextDocument()) {
    if (pending.line > 0) target.SetCaret(ClampedPosition(doc->Buffer(), pending.line, pending.column));
    int type = pending.type.empty() ? -1 : FindFileTypeByName(pending.type);
    if (type >= 0) {
      doc->fileTypeChosen = true;
      ApplyFileType(*doc, type);
    }
  }
  pending = PendingCursorAndType{};
}

CommandHandler::CommandHandler(ShellTarget& target, std::string baseDirectory)
    : target_(target), baseDirectory_(std::move(baseDirectory)) {}

void CommandHandler::Queue(std::vector<ReceivedCommand> commands) {
  for (ReceivedCommand& c : commands) queue_.push_back(std::move(c));
}

// The first call for a connection creates its batch, with `names` set to the number of open and
// print commands that connection still has queued. Commands that do not parse are not counted.
OpenBatch& CommandHandler::BatchOf(std::uint64_t connection) {
  auto it = batches_.find(connection);
  if (it != batches_.end()) return it->second;
  OpenBatch& batch = batches_[connection];
  batch.names = 0;
  for (const ReceivedCommand& c : queue_) {
    if (c.connection != connection) continue;
    std::optional<ExecuteCommand> parsed = ParseExecuteString(c.text);
    if (parsed && OpensOrPrints(parsed->verb)) ++batch.names;
  }
  return batch;
}

std::size_t CommandHandler::RunQueued() {
  if (running_ || !ready_) return 0;
  running_ = true;
  std::size_t done = 0;
  // ModalActive is checked before each command, so when a command opens a dialog the rest stay
  // queued for a later call.
  while (!queue_.empty() && !target_.ModalActive()) {
    std::uint64_t connection = queue_.front().connection;
    // The batch is fetched before the front is popped, so its count includes the command about to
    // run.
    OpenBatch& batch = BatchOf(connection);
    ReceivedCommand c = std::move(queue_.front());
    queue_.pop_front();
    Execute(c.text, c.activationToken, batch);
    ++done;
    bool more = std::any_of(queue_.begin(), queue_.end(),
                            [&](const ReceivedCommand& q) { return q.connection == connection; });
    // Once a connection has nothing left queued its batch is dropped, and a later command from it
    // starts a new count.
    if (!more) batches_.erase(connection);
  }
  running_ = false;
  return done;
}

// Returns false only when the string does not parse. Every parsed verb returns true and is passed,
// as received, to the observer.
bool CommandHandler::Execute(const std::string& text, const std::string& activationToken, OpenBatch& batch) {
  std::string refusal;
  std::optional<ExecuteCommand> c = ParseExecuteString(text, &refusal);
  if (!c) {
    // Nothing is opened or created; the person who sent it can read why.
    if (!refusal.empty()) std::fprintf(stderr, "kastrell: an execute string was refused: %s\n", refusal.c_str());
    return false;
  }
  switch (c->verb) {
    case ExecuteVerb::Open:
    case ExecuteVerb::OpenRead:
    case ExecuteVerb::OpenNoMru: {
      target_.Activate(activationToken);
      target_.CloseUntouchedUntitled();
      OpenFlags flags;
      flags.readOnly = c->verb == ExecuteVerb::OpenRead;
      flags.noRecent = c->verb == ExecuteVerb::OpenNoMru;
      OpenDocumentByName(c->name, flags, target_, batch, baseDirectory_);
      break;
    }
    case ExecuteVerb::Print:
    case ExecuteVerb::PrintTo: {
      PrinterChoice printer{c->printer, c->driver, c->port};
      // Absolute names and names that are not remote are resolved against baseDirectory; a
      // relative remote name is kept as given.
      bool remote = !path::IsAbsolute(c->name) && IsRemoteName(c->name);
      std::string name = remote ? c->name : path::Absolute(c->name, baseDirectory_);
      target_.PrintDocument(name, c->verb == ExecuteVerb::PrintTo ? &printer : nullptr);
      if (startedForCommands_) target_.CloseMainWindow();
      break;
    }
    case ExecuteVerb::Cursor:
      // A negative line becomes 0, which means none, and the column is raised to at least 1. The
      // position applies at once when possible and otherwise stays pending.
      pending_.line = std::max(c->line, 0);
      pending_.column = std::max(c->column, 1);
      ApplyPendingCursorAndType(pending_, target_);
      break;
    case ExecuteVerb::Type:
      pending_.type = c->name;
      ApplyPendingCursorAndType(pending_, target_);
      break;
    case ExecuteVerb::Activate:
      target_.Activate(activationToken);
      break;
    case ExecuteVerb::New:
      target_.NewDocument();
      break;
  }
  if (executed_) executed_(text);
  return true;
}

}  // namespace kastrell
