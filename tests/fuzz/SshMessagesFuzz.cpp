// The messages of a hostile SSH server, each through its parser: the first
// byte picks a KEXINIT (parsed, then negotiated against our proposal), a
// host key blob with a signature (parsed and checked), a stored known-hosts
// record, or a chain of fields. None may crash, hang or read past the end.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "remote/SshCrypto.h"
#include "remote/SshHostKeys.h"
#include "remote/SshKex.h"
#include "remote/SshWire.h"

using namespace kastrell;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string in(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 4) {
    case 0: {
      SshProposal server;
      if (ParseKexInit(in, server)) {
        SshAlgorithms chosen;
        std::string list;
        if (Negotiate(ClientProposal(), server, chosen, list) == 0 && chosen.kex.empty()) std::abort();
        WrongGuess(ClientProposal(), server);
      }
      break;
    }
    case 1: {
      SshReader r(in);
      const std::string_view blob = r.String();
      const std::string_view signature = r.String();
      SshHostKey key;
      if (r.Ok() && ParseHostKey(blob, key)) {
        for (const char* algorithm : {"ssh-ed25519", "rsa-sha2-512", "rsa-sha2-256", "ssh-rsa", "ssh-dss"})
          VerifyHostSignature(key, algorithm, signature, "exchange hash");
        KeyDescription(key);
        Md5Fingerprint(key, blob);
      }
      break;
    }
    case 2: {
      const std::optional<std::string> description = DecodeHostKeyRecord(in);
      if (description && description->size() > kMaxKeyDescription) std::abort();
      break;
    }
    default: {
      SshReader r(in);
      for (std::size_t i = 0; r.Ok() && !r.AtEnd() && i < 64; ++i) {
        const std::size_t before = r.Left();
        switch (r.Byte() % 5) {
          case 0: r.String(); break;
          case 1: r.NameList(); break;
          case 2: r.Mpint(); break;
          case 3: r.Uint64(); break;
          default: r.Bool(); break;
        }
        if (r.Left() > before) std::abort();
      }
      break;
    }
  }
  return 0;
}
