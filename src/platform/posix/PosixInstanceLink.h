// The instance marker and command link on Linux: an flock'ed lock file (the
// kernel releases it when the process dies, so a killed copy leaves no stale
// marker) and a Unix domain stream socket next to it, both in a folder only
// the user can enter. Every connection's peer credentials are checked: a
// process of another user is refused, whatever the file modes allow.
#pragma once
#include <string>

#include "platform/InstanceLink.h"

namespace kastrell {

class SystemInfo;

// sun_path holds 108 bytes with the terminating NUL.
inline constexpr std::size_t kMaxSocketPathBytes = 107;

// Where the lock file and the socket live.
struct LinkPlace {
  std::string folder;
  std::string lockPath;
  std::string socketPath;
};

// $XDG_RUNTIME_DIR/kastrell when the variable names an absolute folder of this
// user and the socket path fits; otherwise kastrell-<uid> under $TMPDIR
// (absolute, socket path fitting) or under /tmp.
LinkPlace ChooseLinkPlace(SystemInfo& system);

// Creates the folder (mode 0700) when missing and checks that it is a real
// folder (not a link) owned by this user, taking group and other permissions
// away when it has them. Returns "" or the reason it cannot be used.
std::string PrepareLinkFolder(const std::string& folder);

class PosixInstanceLink final : public InstanceLink {
 public:
  explicit PosixInstanceLink(LinkPlace place) : place_(std::move(place)) {}
  const LinkPlace& Place() const { return place_; }

  std::unique_ptr<InstanceMarker> TryAcquire(std::string& error) override;
  std::unique_ptr<CommandListener> Listen(const InstanceMarker& marker, std::string& error) override;
  LinkSendResult Send(const std::vector<std::string>& commands, const std::string& activationToken,
                      const LinkSendOptions& options, std::string& error) override;

 private:
  LinkPlace place_;
};

// Frames a payload for the link: the 4-byte little-endian length, then the bytes.
std::string LinkFrame(std::string_view payload);

}  // namespace kastrell
