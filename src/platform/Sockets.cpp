// The shared helpers of the socket service: dotted addresses.
#include "platform/Sockets.h"

#include <cstdio>


namespace kastrell {

std::string FormatIpv4(std::uint32_t ip) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", ip >> 24, (ip >> 16) & 255, (ip >> 8) & 255, ip & 255);
  return buf;
}

bool ParseIpv4(std::string_view text, std::uint32_t& ip) {
  std::uint32_t value = 0;
  int parts = 0;
  std::size_t i = 0;
  while (parts < 4) {
    unsigned part = 0;
    std::size_t digits = 0;
    // At most three digits a part, so "0001.2.3.4" stops after "000" and fails on the fourth '1',
    // which is not a dot.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 3) {
      part = part * 10 + unsigned(text[i++] - '0');
      ++digits;
    }
    if (digits == 0 || part > 255) return false;
    value = (value << 8) | part;
    if (++parts < 4) {
      if (i >= text.size() || text[i] != '.') return false;
      ++i;
    }
  }
  if (i != text.size()) return false;
  ip = value;
  return true;
}

}  // namespace kastrell
