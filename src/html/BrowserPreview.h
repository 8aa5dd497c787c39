// Viewing a page in a web browser: the browser settings of section "Browser"
// of the main settings file, the web server roots that turn a local path into
// the http URL of a local server, and the program a browser kind starts.
// Nothing here starts a process or shows a dialog.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kastrell {

class IniBuffer;

// A folder a local web server serves, and the host that serves it.
struct WebRoot {
  std::string folder;  // without a trailing "/" (the root folder "/" stays "/")
  std::string host;    // "localhost" when the setting is empty
  friend bool operator==(const WebRoot&, const WebRoot&) = default;
};

struct BrowserSettings {
  int kind = 1, kind2 = 1;
  std::string location, location2;  // "Browser Location", "Browser 2 Location"
  std::vector<WebRoot> roots;        // empty when "Localhost" is empty
};

// Reads the settings: root 0 from "Localhost" and "IP", then the sections
// Browser\0 .. Browser\(n-1), n = "LH Count" clamped to 0-100, stopping at the
// first section without a "Localhost". Existing root folders are resolved to
// their real path. This build has no internal browser: "Kind" defaults to 1.
BrowserSettings ReadBrowserSettings(const IniBuffer* mainIni);

// The real path of an existing file or folder, else the path unchanged.
std::string RealPathOr(const std::string& path);

// The http URL of a (real) path under one of the roots: the longest root that
// covers it at a folder boundary wins (ties: the first). The rest of the path
// is percent-encoded as UTF-8. None when no root covers it.
std::optional<std::string> PathToUrl(const std::vector<WebRoot>& roots, const std::string& path);

// "file://" and the path, percent-encoded.
std::string FileUrl(const std::string& path);

// A path's bytes with everything but unreserved characters and "/"
// percent-encoded (space, '#', '?', '%', non-ASCII and the like).
std::string PercentEncodePath(std::string_view path);

// Whether the text of the URL question names a page: neither empty nor just "http://".
bool IsUsableUrl(std::string_view text);

// The command line that shows url in the browser of a kind: 0, 1, 3 and 6
// the desktop's handler ("xdg-open"), 2 "x-www-browser", 4 "opera" and 7
// "firefox" or "firefox-esr" when on PATH (else as 1), 5 the configured
// program: the whole location when it is an executable file, else its words
// by the tool command rule (no shell). None for an unknown kind or an empty
// location.
std::optional<std::vector<std::string>> BrowserCommand(int kind, const std::string& location, const std::string& url);

// Whether an executable file of that name lies in a folder of PATH.
bool OnPath(const std::string& program);

}  // namespace kastrell
