/*
 * Adds or removes the program's desktop entry for MIME types in the user's mimeapps.list.
 * EditAddedAssociations is a pure text transform: it splits the text into lines with their endings
 * and rewrites only the matching keys of the [Added Associations] section. It then appends the
 * types that were never found, at the section's end or in a new section. UpdateMimeAppsList reads
 * the file at the path MimeAppsListPath derives from the environment, runs the edit, and writes
 * only changed text.
 */
#include "app/MimeApps.h"

#include <algorithm>

#include "platform/FileSystem.h"
#include "platform/Platform.h"
#include "platform/SystemInfo.h"

namespace kastrell {

namespace {

constexpr std::string_view kSection = "[Added Associations]";

// The trailing '\r' is dropped too, so CRLF lines compare like LF ones.
std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// " a.desktop ; ;b.desktop;" gives {"a.desktop", "b.desktop"}, because empty items are skipped.
std::vector<std::string> SplitEntries(std::string_view value) {
  std::vector<std::string> out;
  while (!value.empty()) {
    const std::size_t semi = value.find(';');
    std::string_view item = Trimmed(value.substr(0, semi));
    if (!item.empty()) out.emplace_back(item);
    if (semi == value.npos) break;
    value.remove_prefix(semi + 1);
  }
  return out;
}

bool Contains(const std::vector<std::string>& list, std::string_view s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

}  // namespace

std::string EditAddedAssociations(std::string_view text, const std::vector<std::string>& add,
                                  const std::vector<std::string>& remove, std::string_view desktop) {
  // The lines with their own endings, so that what is kept stays byte for byte.
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t nl = text.find('\n', at);
    const std::size_t end = nl == text.npos ? text.size() : nl + 1;
    lines.emplace_back(text.substr(at, end - at));
    at = end;
  }
  // A type that is in both add and remove is only removed, and duplicates in add count once.
  std::vector<std::string> pending;  // the MIME types of add not found in the section
  for (const std::string& m : add)
    if (!Contains(remove, m) && !Contains(pending, m)) pending.push_back(m);
  bool inSection = false;
  int sectionEnd = -1;  // the line after the section's last non-blank line
  std::vector<std::string> out;
  for (std::string& line : lines) {
    const std::string_view body = Trimmed(std::string_view(line).substr(0, line.find('\n')));
    if (!body.empty() && body.front() == '[') {
      // The end is taken at the next header, before any blank lines, which are trimmed later when
      // pending types are inserted.
      if (inSection && sectionEnd < 0) sectionEnd = int(out.size());
      inSection = body == kSection;
      out.push_back(line);
      continue;
    }
    const std::size_t eq = body.find('=');
    // Checking eq first guarantees body is non-empty before front() is read.
    if (!inSection || eq == body.npos || body.front() == '#') {
      out.push_back(line);
      continue;
    }
    const std::string key(Trimmed(body.substr(0, eq)));
    // A key can never be both, because pending excludes every type in remove.
    const bool adding = Contains(pending, key), removing = Contains(remove, key);
    if (!adding && !removing) {
      out.push_back(line);
      continue;
    }
    std::vector<std::string> entries = SplitEntries(body.substr(eq + 1));
    const bool listed = Contains(entries, desktop);
    if (adding) {
      // Leaving pending keeps the type from being appended again at the end.
      std::erase(pending, key);
      if (listed) {
        out.push_back(line);
        continue;
      }
      entries.emplace_back(desktop);
    } else {
      if (!listed) {
        out.push_back(line);
        continue;
      }
      std::erase(entries, std::string(desktop));
      // A line whose only entry was desktop is dropped entirely.
      if (entries.empty()) continue;
    }
    // The rebuilt line normalizes spacing: "text/plain= a.desktop" with desktop added becomes
    // "text/plain=a.desktop;kastrell.desktop;\n".
    std::string rebuilt = key + "=";
    for (const std::string& e : entries) rebuilt += e + ";";
    rebuilt += "\n";
    out.push_back(std::move(rebuilt));
  }
  // The section ran to the end of the file.
  if (inSection && sectionEnd < 0) sectionEnd = int(out.size());
  if (!pending.empty()) {
    std::vector<std::string> added;
    if (sectionEnd < 0) {
      if (!out.empty() && !out.back().ends_with('\n')) out.back() += '\n';
      // A blank line separates the new header from a non-blank last line, whose '\n' was ensured
      // just above.
      if (!out.empty() && Trimmed(std::string_view(out.back()).substr(0, out.back().size() - 1)) != "")
        added.push_back("\n");
      added.push_back(std::string(kSection) + "\n");
      sectionEnd = int(out.size());
    } else {
      // After the section's last entry, before the blank lines that part it from the next.
      while (sectionEnd > 0 && Trimmed(std::string_view(out[std::size_t(sectionEnd - 1)]).substr(
                                   0, out[std::size_t(sectionEnd - 1)].find('\n'))) == "")
        --sectionEnd;
      // The last entry needs a newline if it was the file's unterminated final line.
      if (sectionEnd > 0 && !out[std::size_t(sectionEnd - 1)].ends_with('\n')) out[std::size_t(sectionEnd - 1)] += '\n';
    }
    for (const std::string& m : pending) added.push_back(m + "=" + std::string(desktop) + ";\n");
    out.insert(out.begin() + sectionEnd, added.begin(), added.end());
  }
  std::string result;
  for (const std::string& l : out) result += l;
  return result;
}

std::string MimeAppsListPath() {
  SystemInfo& sys = *CurrentPlatform().system;
  // XDG_CONFIG_HOME is used only when it is absolute; otherwise HOME is used.
  if (std::optional<std::string> config = sys.GetEnv("XDG_CONFIG_HOME"); config && !config->empty() && (*config)[0] == '/')
    return *config + "/mimeapps.list";
  if (std::optional<std::string> home = sys.GetEnv("HOME"); home && !home->empty()) return *home + "/.config/mimeapps.list";
  return {};
}

bool UpdateMimeAppsList(const std::string& path, const std::vector<std::string>& add,
                        const std::vector<std::string>& remove, std::string_view desktop) {
  if (path.empty()) return false;
  FileSystem& fs = *CurrentPlatform().files;
  std::string text;
  FileInfo info;
  // A missing file yields empty text, so the edit creates the section from nothing.
  const bool exists = !fs.Stat(path, info) && info.kind != FileKind::Missing;
  if (exists && ReadWholeFile(fs, path, text)) return false;
  const std::string edited = EditAddedAssociations(text, add, remove, desktop);
  // Unchanged text skips the write, so a file that is already up to date is left untouched.
  if (edited == text) return true;
  return !ReplaceFileContents(fs, path, edited.data(), edited.size());
}

}  // namespace kastrell
