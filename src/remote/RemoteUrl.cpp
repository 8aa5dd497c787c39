#include "remote/RemoteUrl.h"

namespace kastrell {
namespace {

// The value of one hex digit in either case, or -1, which Unescape treats as a bad escape.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool Unescape(std::string_view in, std::string& out, std::string& error) {
  out.clear();
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '%') {
      out += in[i];
      continue;
    }
    // Two characters must follow the '%': "a%20b" gives "a b", while "%2" at the end, or "%zz",
    // fails.
    const int hi = i + 2 < in.size() ? HexValue(in[i + 1]) : -1;
    const int lo = hi >= 0 ? HexValue(in[i + 2]) : -1;
    if (lo < 0) {
      error = "a percent sign must be followed by two hexadecimal digits";
      return false;
    }
    // Escapes may yield any byte, including ':', '@' or '/', since decoding happens after the
    // address has been split.
    out += char(hi * 16 + lo);
    i += 2;
  }
  return true;
}

}  // namespace

bool ParseRemoteUrl(std::string_view url, std::string_view scheme, RemoteUrl& out, std::string& error) {
  out = RemoteUrl();
  const std::string prefix = std::string(scheme) + "://";
  // Comparing a substring also handles an address shorter than the prefix, which then simply fails
  // to match.
  if (url.substr(0, prefix.size()) != prefix) {
    error = "the address must start with " + prefix;
    return false;
  }
  url.remove_prefix(prefix.size());
  const std::size_t slash = url.find('/');
  const std::string_view authority = url.substr(0, slash);
  const std::string_view path = slash == std::string_view::npos ? std::string_view("/") : url.substr(slash);
  std::string_view hostPort = authority;
  // The last '@' ends the user, so "a@b@host" names user "a@b".
  const std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    const std::string_view user = authority.substr(0, at);
    if (user.find(':') != std::string_view::npos) {
      error = "a password in the address is refused; use --password-env or --password-file";
      return false;
    }
    if (!Unescape(user, out.user, error)) return false;
    hostPort = authority.substr(at + 1);
  }
  const std::size_t colon = hostPort.rfind(':');
  if (colon != std::string_view::npos) {
    const std::string_view port = hostPort.substr(colon + 1);
    long value = 0;
    for (char c : port) {
      // The bound is checked before each multiply, so a long digit string stops early instead of
      // overflowing `value`.
      if (c < '0' || c > '9' || value > 65535) {
        error = "the port must be a number from 1 to 65535";
        return false;
      }
      value = value * 10 + (c - '0');
    }
    if (port.empty() || value < 1 || value > 65535) {
      error = "the port must be a number from 1 to 65535";
      return false;
    }
    out.port = int(value);
    hostPort = hostPort.substr(0, colon);
  }
  if (!Unescape(hostPort, out.host, error)) return false;
  if (out.host.empty()) {
    error = "the address names no host";
    return false;
  }
  std::string decoded;
  if (!Unescape(path, decoded, error)) return false;
  // "/~" gives "" (the login directory) and "/~/docs" gives "docs"; "/~x" is not matched and stays
  // the absolute path "/~x".
  if (decoded == "/~" || decoded.rfind("/~/", 0) == 0) {
    out.path = decoded.size() > 3 ? decoded.substr(3) : std::string();
  } else {
    out.path = decoded;
  }
  return true;
}

}  // namespace kastrell
