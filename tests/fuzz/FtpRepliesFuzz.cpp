// A hostile FTP server: the input, cut at 0x01 bytes, is the server's
// greeting, its replies and (the last piece) the data of a listing. The
// session must never crash or hang, and whatever names the listing gives,
// a command it sends must be exactly the one asked for: never cut, never
// spliced into two.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Utf.h"
#include "platform/headless/ScriptedSockets.h"
#include "remote/FtpSession.h"

using namespace kastrell;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> pieces(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 1) pieces.emplace_back();
    else pieces.back() += char(data[i]);
  }
  const std::string listing = pieces.size() > 1 ? pieces.back() : std::string();
  if (pieces.size() > 1) pieces.pop_back();
  ScriptedSocketService sockets;
  sockets.Serve({0x7F000001, 21}, pieces);
  sockets.AddData(5000, listing);
  FtpAccount account;
  account.host = u"127.0.0.1";
  account.login = u"joe";
  account.password = u"pw";
  account.utf8 = true;  // no code page converter needed
  FtpOptions options;
  options.timeoutWarning = false;
  FtpSession session(sockets, account, options);
  std::vector<RemoteDirEntry> entries;
  if (session.Connect() && session.List(u"/", false, entries)) {
    for (const RemoteDirEntry& e : entries) {
      const std::size_t before = sockets.Commands().size();
      session.Delete(e.name);
      const auto after = sockets.Commands();
      if (after.size() > before + 1) std::abort();
      if (after.size() == before + 1 && after.back() != "DELE " + Utf16ToUtf8(e.name)) std::abort();
    }
  }
  if (!sockets.Unfinished().empty()) std::abort();
  return 0;
}
