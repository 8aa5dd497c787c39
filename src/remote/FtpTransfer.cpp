/*
 * Runs one user transfer on a worker thread behind a dialog. Start launches Work. Work puts
 * posting versions of the interaction and prompts on the session, so questions wait for the
 * interface thread, and then connects when needed and resolves the remote path. It asks before
 * overwriting a file changed on the server, transfers with progress, reads back the remote time
 * and size, and finally restores the user's interaction. Progress and the end reach the view
 * through a shared block whose view pointer the destructor clears, so posted work that runs after
 * the runner is gone does nothing.
 */
#include "remote/FtpTransfer.h"

#include <algorithm>
#include <mutex>

#include "platform/Interaction.h"
#include "platform/PostingInteraction.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "platform/Utf.h"
#include "remote/PostingFtpPrompts.h"

namespace kastrell {

// What the worker and the posted work share: the view while the runner
// lives, and the newest progress, so that a fast worker has one update on
// its way at most.
struct FtpTransferRunner::Shared {
  std::mutex mutex;
  FtpTransferView* view = nullptr;  // null once the runner is gone
  std::int64_t bytes = 0, total = -1;
  // Set while one progress update is queued and has not run; until it runs, new blocks only add to
  // the totals.
  bool posted = false;
};

std::string TransferStatusText(const FtpTransferRequest& request) {
  const std::u16string& path = request.remotePath;
  const std::size_t slash = path.find_last_of(u'/');
  const std::string name = Utf16ToUtf8(slash == std::u16string::npos ? path : path.substr(slash + 1));
  return FormatString(LoadString(request.upload ? ids::kFtpUploading : ids::kFtpDownloading), {name}) +
         request.statusSuffix;
}

int TransferPercent(std::int64_t bytes, std::int64_t total) {
  // A zero or unknown total gives 0. For example, 250 of 1000 gives 25, and bytes past the total
  // clamp to 100.
  if (total <= 0) return 0;
  // bytes × 100 may not fit in 64 bits.
  const __int128 percent = static_cast<__int128>(bytes) * 100 / total;
  return int(std::clamp<__int128>(percent, 0, 100));
}

std::string GroupThousands(std::int64_t value) {
  std::string digits = std::to_string(value);
  // 1234567 gives "1,234,567". For "-1234" the loop stops before placing a comma after the sign,
  // giving "-1,234".
  for (int i = int(digits.size()) - 3; i > (digits[0] == '-' ? 1 : 0); i -= 3) digits.insert(std::size_t(i), ",");
  return digits;
}

FtpTransferRunner::FtpTransferRunner(EventLoop& loop, Interaction& user, FtpPrompts& prompts, FtpSession& session,
                                     FtpTransferRequest request, FtpTransferView& view)
    : loop_(loop),
      user_(user),
      prompts_(prompts),
      session_(session),
      request_(std::move(request)),
      shared_(std::make_shared<Shared>()) {
  shared_->view = &view;
}

FtpTransferRunner::~FtpTransferRunner() {
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->view = nullptr;
  }
  // Cancel aborts the session so the worker can end, then the join waits for it; the view is
  // already cleared, so nothing queued reaches it.
  if (worker_.joinable()) {
    Cancel();
    worker_.join();
  }
}

void FtpTransferRunner::Start() {
  if (worker_.joinable()) return;
  worker_ = std::thread([this] {
    const FtpTransferResult result = Work();
    // The end reaches the view only while the runner lives (its destructor
    // clears the view on the interface thread).
    loop_.Post([shared = shared_, result, &user = user_] {
      FtpTransferView* view;
      {
        std::lock_guard<std::mutex> lock(shared->mutex);
        view = shared->view;
      }
      if (!view) return;
      if (result.cancelled) user.Message(ids::kCancelledByUser, Buttons::Ok, Icon::Information);
      view->TransferFinished(result);
    });
  });
}

void FtpTransferRunner::Cancel() {
  cancelled_.store(true);
  session_.Abort();
}

void FtpTransferRunner::Join() {
  if (worker_.joinable()) worker_.join();
}

FtpTransferResult FtpTransferRunner::Work() {
  FtpTransferResult result;
  PostingInteraction ui(loop_, user_, &cancelled_);
  PostingFtpPrompts prompts(loop_, prompts_, &cancelled_);
  session_.UseInteraction(ui, prompts);
  bool ok = session_.IsAlive() || session_.Connect();
  std::u16string remote = request_.remotePath;
  // With the current directory "/pub", the path "a.txt" becomes "/pub/a.txt"; an empty path
  // becomes the directory with a trailing slash.
  if (ok && (remote.empty() || (remote[0] != u'/' && remote[0] != u'~'))) {
    std::u16string dir = session_.CurrentDirectory();
    if (dir.empty() || dir.back() != u'/') dir += u'/';
    remote = dir + remote;
  }
  if (ok) {
    loop_.Post([shared = shared_, text = TransferStatusText(request_)] {
      std::lock_guard<std::mutex> lock(shared->mutex);
      if (shared->view) shared->view->TransferStatus(text);
    });
  }
  // Only for an upload with the check on and a last-seen date or size: a remote file whose time or
  // size now differs asks before being overwritten. A failed lookup skips the question.
  if (ok && request_.upload && request_.ftpCheck && (request_.knownDate || request_.knownSize)) {
    ListingDate date;
    std::int64_t size = 0;
    if (session_.RemoteTimeAndSize(remote, date, size) &&
        ((request_.knownDate && !(date == *request_.knownDate)) || (request_.knownSize && size != *request_.knownSize))) {
      MessageRequest q;
      q.id = ids::kChangedOnDiskSaveQuestion;
      q.text = FormatString(LoadString(ids::kChangedOnDiskSaveQuestion), {Utf16ToUtf8(remote)});
      q.buttons = Buttons::YesNo;
      q.icon = Icon::Warning;
      // Any answer but Yes ends with ok false; cancelled is set only when a cancel came.
      if (ui.Show(q).answer != Answer::Yes) {
        result.cancelled = cancelled_.load();
        session_.UseInteraction(user_, prompts_);
        return result;
      }
    }
  }
  if (ok) {
    const bool ascii = request_.ascii.value_or(session_.Account().ascii);
    bool known = false;
    std::int64_t size = -1;
    if (request_.upload) {
      if (std::FILE* f = std::fopen(request_.localPath.c_str(), "rb")) {
        // The local size is found by seeking to the end; a file that cannot be opened leaves the
        // total unknown.
        if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
        std::fclose(f);
      }
      known = size >= 0;
    }
    // A download learns its size from the 1xx reply, before the first block.
    session_.SetProgressCallback([this, &known, &size](int, std::int64_t n) {
      std::lock_guard<std::mutex> lock(shared_->mutex);
      shared_->bytes += n;
      shared_->total = known ? size : -1;
      if (shared_->posted) return;
      shared_->posted = true;
      loop_.Post([shared = shared_] {
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->posted = false;
        if (shared->view) shared->view->TransferProgress(shared->bytes, shared->total);
      });
    });
    session_.SetDownloadLimit(request_.maxBytes);
    ok = request_.upload ? session_.Upload(request_.localPath, remote, ascii)
                         : session_.Download(remote, request_.localPath, ascii, &size, &known);
    // Both are reset so that later operations on the session are not limited and never call into
    // this runner's locals.
    session_.SetDownloadLimit(0);
    session_.SetProgressCallback(nullptr);
  }
  if (ok && request_.ftpCheck) {
    ListingDate date;
    std::int64_t size = 0;
    if (session_.RemoteTimeAndSize(remote, date, size)) {
      result.date = date;
      result.size = size;
    }
  }
  // A cancel makes the result fail even when the transfer finished. The abort flag is cleared and
  // the session disconnected, so the next operation reconnects. A failure without a cancel gets
  // the error box.
  result.ok = ok && !cancelled_.load();
  if (cancelled_.load()) {
    result.cancelled = true;
    session_.ClearAbort();
    session_.Disconnect();
  } else if (!ok) {
    session_.ReportError(ids::kFtpTransferFailed);
  }
  session_.UseInteraction(user_, prompts_);
  return result;
}

}  // namespace kastrell
