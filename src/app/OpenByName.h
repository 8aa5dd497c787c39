// Opening documents by name, for the command line, the commands of later
// starts, the recent lists and the workspace: wildcards, the question whether
// to create a missing file, and the answers remembered for a batch.
#pragma once
#include <optional>
#include <string>

#include "app/ShellTarget.h"
#include "platform/Interaction.h"

namespace kastrell {

// The names opened together (one command line, one sender's commands).
struct OpenBatch {
  int names = 1;                         // more than 1: questions tell that Shift repeats the answer
  BatchAnswer createAnswer;              // the create question, answered with Shift held
  BatchAnswer remoteAnswer;              // the remote failure question, answered with Shift held
  bool cancelled = false;                // Cancel of the create question ends the batch
};

// Opens what `name` names; returns the number of documents opened.
// - A remote name ("ftp(N):...", "login@server:path") goes to the target as
//   it is; when that fails the user is asked whether to go on with remote
//   transfers, and "No" with Shift skips the remote names of the batch.
// - A local name is made absolute against baseDirectory. A name that exists
//   is opened as it is, even when it holds '*', '?' or '['. Only a name that
//   does not exist is a wildcard pattern (in its last component; never with
//   flags.exactName): every matching entry that is not a folder is opened,
//   in name order.
// - When nothing matches, the user is asked whether to create the file
//   (unless flags.silentCreate); Yes creates it empty, never over a file that
//   appeared meanwhile, and opens it; Cancel ends the batch.
int OpenDocumentByName(const std::string& name, const OpenFlags& flags, ShellTarget& target, OpenBatch& batch,
                       const std::string& baseDirectory);

}  // namespace kastrell
