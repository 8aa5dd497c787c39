// The first bytes from a hostile SSH server: the identification reader must
// find the version line at the same place whether the bytes came at once or
// in two parts, keep at most 255 bytes per line and 50 lines before it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "remote/SshPacket.h"

using namespace kastrell;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string in(reinterpret_cast<const char*>(data), size);
  std::size_t used = 0;
  std::string version;
  const IdentificationStatus whole = FindIdentification(in, used, version);
  if (whole == IdentificationStatus::Found) {
    if (used > in.size() || version.size() > 255 || version.rfind("SSH-", 0) != 0) std::abort();
    // Any shorter prefix that holds the line finds the same.
    std::size_t used2 = 0;
    std::string version2;
    if (FindIdentification(std::string_view(in).substr(0, used), used2, version2) != IdentificationStatus::Found ||
        used2 != used || version2 != version)
      std::abort();
  }
  for (std::size_t cut = 0; cut < in.size(); cut += 1 + in.size() / 8) {
    std::size_t u = 0;
    std::string v;
    const IdentificationStatus part = FindIdentification(std::string_view(in).substr(0, cut), u, v);
    // A prefix never finds a different line, and never fails when the whole did not.
    if (part == IdentificationStatus::Found && (whole != IdentificationStatus::Found || v != version)) std::abort();
    if (part == IdentificationStatus::Failed && whole != IdentificationStatus::Failed) std::abort();
  }
  return 0;
}
