// A transfer the user started, run on a worker thread behind a progress
// dialog: connect when needed, the modified-on-server check before an
// upload, the transfer with its progress, the remote time and size after it,
// and the reports of failure and cancel. The worker asks and reports through
// the interface thread and waits there for answers; the view hears of
// progress and of the end on the interface thread only, and never after the
// runner is gone.
#pragma once
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/EventLoop.h"
#include "remote/FtpSession.h"

namespace kastrell {

class Interaction;

struct FtpTransferRequest {
  bool upload = false;
  std::string localPath;
  std::u16string remotePath;  // not starting with "/" or "~": under the session's current directory
  std::optional<bool> ascii;  // none: the account's default
  std::string statusSuffix;   // shown after the status line (" (2/5)")
  std::int64_t maxBytes = 0;  // a download fails past this many bytes (0: no limit)
  bool ftpCheck = false;      // "FtpCheck"
  // The remote file as last seen (for the check before an upload).
  std::optional<ListingDate> knownDate;
  std::optional<std::int64_t> knownSize;
};

struct FtpTransferResult {
  bool ok = false;
  bool cancelled = false;
  // After a transfer with the check on: the remote file as now seen.
  std::optional<ListingDate> date;
  std::optional<std::int64_t> size;
};

// What the dialog shows; called on the interface thread.
class FtpTransferView {
 public:
  virtual ~FtpTransferView() = default;
  virtual void TransferStatus(const std::string& text) = 0;
  // total < 0: unknown.
  virtual void TransferProgress(std::int64_t bytes, std::int64_t total) = 0;
  // The worker has ended (Join returns at once).
  virtual void TransferFinished(const FtpTransferResult& result) = 0;
};

// The status text: 21495 or 21496 with the remote name, then the suffix.
std::string TransferStatusText(const FtpTransferRequest& request);
// The dialog's progress text: the percentage (bytes × 100 / total, at most
// 100), or, with no total, the byte count with thousands separators.
int TransferPercent(std::int64_t bytes, std::int64_t total);
std::string GroupThousands(std::int64_t value);

class FtpTransferRunner {
 public:
  // All references must outlive the runner; user and prompts answer on the
  // interface thread.
  FtpTransferRunner(EventLoop& loop, Interaction& user, FtpPrompts& prompts, FtpSession& session,
                    FtpTransferRequest request, FtpTransferView& view);
  // Cancels a running transfer and waits for its worker.
  ~FtpTransferRunner();
  FtpTransferRunner(const FtpTransferRunner&) = delete;
  FtpTransferRunner& operator=(const FtpTransferRunner&) = delete;

  void Start();
  // From the interface thread: the session's sockets are shut down, so the
  // worker ends at once.
  void Cancel();
  void Join();
  bool Cancelled() const { return cancelled_.load(); }

 private:
  struct Shared;
  FtpTransferResult Work();

  EventLoop& loop_;
  Interaction& user_;
  FtpPrompts& prompts_;
  FtpSession& session_;
  FtpTransferRequest request_;
  std::shared_ptr<Shared> shared_;
  std::atomic<bool> cancelled_{false};
  std::thread worker_;
};

}  // namespace kastrell
