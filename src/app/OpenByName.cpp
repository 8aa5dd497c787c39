#include "app/OpenByName.h"

#include <algorithm>
#include <vector>

#include "app/RecentLists.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/Platform.h"
#include "platform/PlatformInteraction.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "text/FileErrors.h"

namespace kastrell {

namespace {

// A question of a batch: the hint about Shift while several names are opened,
// and an answer given with Shift held kept for the rest of the batch. Names
// come from the shell on the interface thread, whose user answers.
Answer AskInBatch(unsigned id, const std::string& name, Buttons buttons, const OpenBatch& batch,
                  BatchAnswer& remembered) {
  if (std::optional<Answer> a = remembered.Get()) return *a;
  return UserInteraction()
      .Ask(MessageRequest{id, FormatString(LoadString(id), {name}), buttons, Icon::Question, {}, {}},
           batch.names > 1 ? &remembered : nullptr)
      .answer;
}

int OpenRemote(const std::string& name, const OpenFlags& flags, ShellTarget& target, OpenBatch& batch) {
  if (batch.remoteAnswer.Get() == Answer::No) return 0;
  if (target.OpenDocument(name, flags)) return 1;
  AskInBatch(ids::kRemoteTransferFailedQuestion, name, Buttons::YesNo, batch, batch.remoteAnswer);
  return 0;
}

// The files a pattern in the last component matches, in name order.
std::vector<std::string> Matches(const std::string& pattern, FileSystem& fs) {
  std::string dir = path::DirName(pattern);
  std::string leaf = path::FileName(pattern);
  std::vector<DirEntry> entries;
  std::vector<std::string> out;
  if (dir.empty() || path::HasWildcard(dir) || fs.ListDirectory(dir, entries)) return out;
  for (const DirEntry& e : entries) {
    if (!path::MatchWildcard(leaf, e.name)) continue;
    std::string full = path::Join(dir, e.name);
    FileInfo info;
    // Links count by what they name: a link to a folder is a folder.
    if (!fs.Stat(full, info) && info.kind != FileKind::Directory && info.kind != FileKind::Missing) {
      out.push_back(full);
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

int OpenDocumentByName(const std::string& name, const OpenFlags& flags, ShellTarget& target, OpenBatch& batch,
                       const std::string& baseDirectory) {
  if (batch.cancelled || name.empty()) return 0;
  if (!path::IsAbsolute(name) && IsRemoteName(name)) return OpenRemote(name, flags, target, batch);

  FileSystem& fs = *CurrentPlatform().files;
  std::string full = path::Absolute(name, baseDirectory);
  FileInfo info;
  if (!fs.Stat(full, info) && info.kind != FileKind::Missing) return target.OpenDocument(full, flags) ? 1 : 0;

  if (!flags.exactName && path::HasWildcard(path::FileName(full))) {
    int opened = 0;
    for (const std::string& match : Matches(full, fs)) opened += target.OpenDocument(match, flags) ? 1 : 0;
    if (opened > 0) return opened;
  }

  if (!flags.silentCreate) {
    Answer a = AskInBatch(ids::kCreateMissingFileQuestion, full, Buttons::YesNoCancel, batch, batch.createAnswer);
    if (a == Answer::Cancel) batch.cancelled = true;
    if (a != Answer::Yes) return 0;
  }
  if (FileError e = fs.CreateNew(full)) {
    ReportFileError(UserInteraction(), full, e);
    return 0;
  }
  return target.OpenDocument(full, flags) ? 1 : 0;
}

}  // namespace kastrell
