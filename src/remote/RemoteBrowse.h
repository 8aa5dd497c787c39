// The logic behind the remote dialogs, apart from any window: paths typed
// relative to the folder shown, the recent and start folders of the open
// remote dialog, the sort of a listing, the mode text a user confirms for
// chmod, the edits of the account list, and the batches of deletes, mode
// changes and uploads that stop or go on as the user answers.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/MessageBoxes.h"
#include "remote/FtpAccountFile.h"
#include "remote/RemoteDirEntry.h"

namespace kastrell {

// A name the user typed, taken relative to the folder shown unless it
// starts with '/' or '~'; an empty name is the folder itself.
std::u16string ResolveRemotePath(std::u16string_view folder, std::u16string_view typed);
// The folder above path ("/" for "/a"; the path itself for "/" and "~").
std::u16string RemoteParent(std::u16string_view path);

// The folders the open remote dialog goes back to: before each listing the
// folder shown so far becomes the recent one (when it differs); the first
// folder listed since the dialog opened is the start folder.
struct RemoteFolderHistory {
  std::u16string shown, recent, start;
  // A listing of path is about to run.
  void BeforeListing(std::u16string_view path);
  // The listing of path succeeded.
  void Listed(std::u16string_view path);
};

// The columns of the remote list, in the order of "Col" ... "Col4".
enum class RemoteColumn { Name = 0, Size = 1, Date = 2, Permissions = 3 };
// Folders first, then by the column (names ignoring case; ties by name);
// column < 0 keeps the listing's order, folders first all the same.
void SortRemoteEntries(std::vector<RemoteDirEntry>& entries, int column, bool ascend);
// The date as the list shows it ("2026-12-14 17:05").
std::string RemoteDateText(const ListingDate& date);

// The mode text offered for an entry: its permission digits with "%x"
// ("755", "4755"), or "644" when it has no permission string.
std::u16string OfferedModeText(std::u16string_view permissions);
// Whether a confirmed mode text may be sent: one to four octal digits.
bool ValidModeText(std::u16string_view text);

// The account list's edits; each keeps `index` on the account it named.
void RemoveAccount(FtpAccountList& list, int at);
// Moves the account at `at` by one place up (-1) or down (+1); false at an end.
bool MoveAccount(FtpAccountList& list, int at, int by);
// By description, ignoring case (stable).
void SortAccounts(FtpAccountList& list);

// One step of a batch over several entries or files.
enum class BatchFailure { Stop, Retry, Next };
struct BatchOutcome {
  int done = 0;          // items that succeeded
  int failedAt = -1;     // the item the batch stopped at, -1 when it ran to the end
};
// Runs op on items 0..count-1 in order. After a failure onFailure decides:
// Stop ends the batch there, Retry repeats the item, Next goes on. A
// stopped `cancelled` check ends the batch before the next item.
BatchOutcome RunBatch(int count, const std::function<bool(int)>& op,
                      const std::function<BatchFailure(int)>& onFailure,
                      const std::function<bool()>& cancelled = {});

// The remote folder an upload dialog offers for an account: its "Subdir",
// or the folder used last when "Upload Dir" is on and there is one.
std::u16string OfferedUploadFolder(const FtpAccountEntry& account, bool uploadDir,
                                   std::u16string_view lastUsed);

// Why a file cannot be uploaded: 23459 for a remote name, 23448 when the
// local file is missing; nullopt when it can.
std::optional<unsigned> UploadRefusal(const std::string& path, bool exists);

}  // namespace kastrell
