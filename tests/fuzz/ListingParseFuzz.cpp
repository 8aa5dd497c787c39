// Parses arbitrary bytes as a LIST reply in every dialect. Every entry must
// keep the parser's bounds: a name of at most 519 units, a size not below 0,
// only the directory or link bits, and (in a directory listing) no name that
// could lead elsewhere.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/Utf.h"
#include "remote/ListingParser.h"

using namespace kastrell;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::u16string text = Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
  const ListingDate now{2026, 5, 10, 12, 0};
  for (int d = 1; d <= 4; ++d) {
    const auto entries = ParseListing(text, ListingDialect(d), now);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const RemoteDirEntry& e = entries[i];
      if (e.name.size() > kMaxEntryName || e.size < 0 || e.index != int(i) || !IsSafeEntryName(e.name))
        std::abort();
      if (e.type != 0 && e.type != kEntryDirectory && e.type != kEntryLink) std::abort();
    }
  }
  return 0;
}
