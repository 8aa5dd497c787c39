#include "html/BrowserPreview.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/IniStore.h"
#include "platform/Utf.h"
#include "tools/ToolWords.h"

namespace kastrell {

namespace {

constexpr std::u16string_view kSection = u"Browser";
constexpr int kMaxRoots = 100;

std::string Setting(const IniBuffer* ini, std::u16string_view section, std::u16string_view key) {
  // A missing key reads as an empty string.
  return Utf16ToUtf8(IniStore::GetString(ini, section, key, u"").value_or(u""));
}

WebRoot MakeRoot(const std::string& folder, const std::string& host) {
  std::string real = RealPathOr(folder);
  while (real.size() > 1 && real.back() == '/') real.pop_back();
  return WebRoot{real, host.empty() ? "localhost" : host};
}

bool IsExecutableFile(const std::filesystem::path& p) {
  std::error_code ec;
  const std::filesystem::file_status s = std::filesystem::status(p, ec);
  // status follows symbolic links. A link to an executable regular file therefore counts.
  if (ec || !std::filesystem::is_regular_file(s)) return false;
  using std::filesystem::perms;
  // Any one of the owner, group or other execute bits is enough.
  return (s.permissions() & (perms::owner_exec | perms::group_exec | perms::others_exec)) != perms::none;
}

}  // namespace

std::string RealPathOr(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path real = std::filesystem::canonical(path, ec);
  return ec ? path : real.string();
}

BrowserSettings ReadBrowserSettings(const IniBuffer* ini) {
  BrowserSettings s;
  s.kind = IniStore::GetInt(ini, kSection, u"Kind", 1);
  s.kind2 = IniStore::GetInt(ini, kSection, u"Kind2", 1);
  s.location = Setting(ini, kSection, u"Browser Location");
  s.location2 = Setting(ini, kSection, u"Browser 2 Location");
  const std::string first = Setting(ini, kSection, u"Localhost");
  // Without a first "Localhost", no roots are read, even when numbered sections exist.
  if (first.empty()) return s;
  s.roots.push_back(MakeRoot(first, Setting(ini, kSection, u"IP")));
  const int count = std::clamp(IniStore::GetInt(ini, kSection, u"LH Count", 0), 0, kMaxRoots);
  for (int i = 0; i < count; ++i) {
    const std::u16string section = std::u16string(kSection) + u"\\" + Utf8ToUtf16(std::to_string(i));
    const std::string folder = Setting(ini, section, u"Localhost");
    // Roots are read in order up to the first gap. Sections after a missing folder are ignored
    // even when the count covers them.
    if (folder.empty()) break;
    s.roots.push_back(MakeRoot(folder, Setting(ini, section, u"IP")));
  }
  return s;
}

std::string PercentEncodePath(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size());
  for (char c : path) {
    const auto u = static_cast<unsigned char>(c);
    const bool keep = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                      std::string_view("-._~/!$'()*+,;=:@").find(c) != std::string_view::npos;
    if (keep) {
      out.push_back(c);
    } else {
      out.push_back('%');
      // High nibble then low nibble: a space (0x20) becomes "%20", and the UTF-8 bytes of a
      // non-ASCII character are each encoded, so "é" becomes "%C3%A9".
      out.push_back(kHex[u >> 4]);
      out.push_back(kHex[u & 15]);
    }
  }
  return out;
}

std::optional<std::string> PathToUrl(const std::vector<WebRoot>& roots, const std::string& path) {
  const WebRoot* best = nullptr;
  for (const WebRoot& r : roots) {
    // A root covers a path only at a folder boundary. With root "/srv", "/srv/a" and "/srv" are
    // covered but "/srvx" is not. Root "/" covers every absolute path, but its length of 1 lets
    // any longer covering root win.
    const bool covers = r.folder == "/" ? path.starts_with('/')
                                        : path.starts_with(r.folder) &&
                                              (path.size() == r.folder.size() || path[r.folder.size()] == '/');
    // The strict comparison keeps the first of equally long roots.
    if (covers && (!best || r.folder.size() > best->folder.size())) best = &r;
  }
  if (!best) return std::nullopt;
  std::string_view rest = std::string_view(path).substr(best->folder == "/" ? 0 : best->folder.size());
  if (rest.starts_with('/')) rest.remove_prefix(1);
  return "http://" + best->host + "/" + PercentEncodePath(rest);
}

std::string FileUrl(const std::string& path) { return "file://" + PercentEncodePath(path); }

bool IsUsableUrl(std::string_view text) { return !text.empty() && text != "http://"; }

bool OnPath(const std::string& program) {
  const char* env = std::getenv("PATH");
  if (!env) return false;
  std::string_view rest = env;
  while (true) {
    const std::size_t colon = rest.find(':');
    const std::string_view folder = rest.substr(0, colon);
    // Empty segments of PATH are skipped rather than taken as the current folder.
    if (!folder.empty() && IsExecutableFile(std::filesystem::path(folder) / program)) return true;
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}

std::optional<std::vector<std::string>> BrowserCommand(int kind, const std::string& location, const std::string& url) {
  switch (kind) {
    case 0:
    case 1:
    case 3:
    case 6: return std::vector<std::string>{"xdg-open", url};
    case 2: return std::vector<std::string>{"x-www-browser", url};
    case 4:
      if (OnPath("opera")) return std::vector<std::string>{"opera", url};
      // With no opera on PATH, this falls back to kind 1, the desktop's handler.
      return BrowserCommand(1, location, url);
    case 7:
      for (const char* name : {"firefox", "firefox-esr"})
        if (OnPath(name)) return std::vector<std::string>{name, url};
      return BrowserCommand(1, location, url);
    case 5: {
      std::vector<std::string> argv;
      // A whole location that is an executable file is used as one word, so a program path with
      // spaces works without quoting.
      if (IsExecutableFile(location)) {
        argv.push_back(location);
      } else {
        for (ToolWord& w : SplitToolWords(location)) argv.push_back(std::move(w.text));
      }
      // No command when the location yields no words or an empty first word.
      if (argv.empty() || argv.front().empty()) return std::nullopt;
      argv.push_back(url);
      return argv;
    }
    default: return std::nullopt;
  }
}

}  // namespace kastrell
