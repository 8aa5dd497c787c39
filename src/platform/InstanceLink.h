// The single-instance marker and the command link: a starting copy of the
// program finds out whether another copy of the same user runs, and hands its
// commands (execute strings such as "[open(\"/a/b\")]") to that copy.
//
// Wire format of the link (a stream connection, same machine, same user):
//   frame    = length (4 bytes, little-endian, 1 ... kMaxLinkFrameBytes) + that many bytes of UTF-8
//   client:  greeting frame, then one frame per execute string
//   greeting = kLinkGreeting, optionally followed by "\n" and the sender's activation token
//   server:  one byte per frame, kLinkAck (taken) or kLinkRefused (not UTF-8, unknown greeting);
//            a frame of length 0 or above the maximum, or a peer of another user, ends the connection.
// The acknowledgement means "queued", not "carried out": the running copy may be
// starting up or showing a modal dialog, and carries the command out later.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kastrell {

inline constexpr std::size_t kMaxLinkFrameBytes = 65536;
inline constexpr std::string_view kLinkGreeting = "kastrell-commands 1";
inline constexpr char kLinkAck = 'A';
inline constexpr char kLinkRefused = 'R';

// One execute string as the running copy received it.
struct ReceivedCommand {
  std::uint64_t connection = 0;  // the commands of one sender share the number
  std::string text;              // UTF-8
  std::string activationToken;   // the sender's XDG_ACTIVATION_TOKEN or DESKTOP_STARTUP_ID, or ""
};

// The running copy's end of the link.
class CommandListener {
 public:
  virtual ~CommandListener() = default;
  // A descriptor that is readable whenever Poll has something to do; the
  // front end watches it.
  virtual int WaitDescriptor() const = 0;
  // Accepts connections, reads what has arrived and acknowledges each
  // complete command, without ever blocking; appends the commands in order.
  // Connections idle for too long are closed here too.
  virtual void Poll(std::vector<ReceivedCommand>& out) = 0;
  // Whether a connection is open (then Poll should also run on a timer, so
  // that an idle one is closed).
  virtual bool HasConnections() const = 0;
};

// Held while this copy is the first instance; the marker goes with the object
// and, should the process die, with the process.
class InstanceMarker {
 public:
  virtual ~InstanceMarker() = default;
};

struct LinkSendOptions {
  int attempts = 6;      // connection attempts
  int intervalMs = 200;  // between attempts
  int timeoutMs = 5000;  // for each acknowledgement
};

enum class LinkSendResult {
  Delivered,   // every command acknowledged
  NoListener,  // no connection after all attempts
  Refused,     // the peer is not of this user, or refused a frame
  TimedOut,    // an acknowledgement did not come in time
  Failed,      // a system error; see the error text
};

class InstanceLink {
 public:
  virtual ~InstanceLink() = default;
  // Takes the marker. Null when another process holds it (error empty) or it
  // cannot be taken at all (error says why; then there is no single instance).
  virtual std::unique_ptr<InstanceMarker> TryAcquire(std::string& error) = 0;
  // Starts listening for commands; only the holder of the marker may.
  virtual std::unique_ptr<CommandListener> Listen(const InstanceMarker& marker, std::string& error) = 0;
  // Connects to the running copy and sends the commands in order, each
  // waiting for its acknowledgement.
  virtual LinkSendResult Send(const std::vector<std::string>& commands, const std::string& activationToken,
                              const LinkSendOptions& options, std::string& error) = 0;
};

}  // namespace kastrell
