/*
 * Decides, without any window, what the Open and Save As dialogs show and accept. BuildFilterList
 * turns the file-type table into entries, and FilterPasses, through the glob matcher Matches,
 * decides which names an entry shows. DialogPath turns a typed name into a path, and
 * FilterExtensions supplies the extensions that ResolveOpenNames and CheckSaveAsName try when
 * completing it. Both checks ask the user through Interaction and return empty to keep the dialog
 * open. FileDialogMemory and Directories carry the start folder between dialogs via
 * DialogStartFolder, DialogFolderChanged and DialogEnded.
 */
#include "app/FileDialogModel.h"

#include <cstdlib>

#include "app/Directories.h"
#include "lang/FileTypes.h"
#include "platform/FileSystem.h"
#include "platform/Interaction.h"
#include "platform/Path.h"
#include "platform/Platform.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "platform/Utf.h"

namespace kastrell {

namespace {

// Lowers ASCII letters only; other bytes, including UTF-8 sequences, compare exactly.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// "*" and "?" over bytes, ASCII letters compared ignoring case; a leading dot
// is an ordinary character (".x.c" is a C file).
bool Matches(std::string_view pattern, std::string_view name) {
  // starP and starN remember the last '*' and where in name it began matching, so a mismatch
  // retries that star with one more character.
  std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || Lower(pattern[p]) == Lower(name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      // Backtracking: "*.c" against "x.c" first fails on 'x', then the star takes 'x' and ".c"
      // matches.
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Trailing stars match the empty rest, so "a*" accepts "a".
  return p == pattern.size();
}

std::vector<std::string> TypePatterns(const FileType& type) {
  std::vector<std::string> out;
  // Each extension becomes "*.ext", followed by the type's wildcard when it has one.
  for (const std::u16string& e : type.extensions) out.push_back("*." + Utf16ToUtf8(e));
  if (!type.wildcard.empty()) out.push_back(Utf16ToUtf8(type.wildcard));
  return out;
}

std::string Joined(const std::vector<std::string>& patterns) {
  std::string s;
  // Patterns are joined with ';', as in "*.c;*.h".
  for (const std::string& p : patterns) s += (s.empty() ? "" : ";") + p;
  return s;
}

FileInfo Info(const std::string& path) {
  FileInfo info;
  if (CurrentPlatform().files->Stat(path, info)) info.kind = FileKind::Missing;
  return info;
}

MessageResult Ask(Interaction& ui, unsigned id, const std::string& arg, Buttons buttons, Icon icon) {
  return ui.Message(id, FormatString(LoadString(id), {arg}), buttons, icon);
}

std::string WithoutTrailingSlash(const std::string& dir) {
  // Drops one trailing slash but keeps "/" itself.
  return dir.size() > 1 && dir.back() == '/' ? dir.substr(0, dir.size() - 1) : dir;
}

bool Exists(const std::string& dir) { return !dir.empty() && Info(dir).kind == FileKind::Directory; }

}  // namespace

std::vector<FileFilter> BuildFilterList(const FileTypeTable& table, bool openDialog) {
  std::vector<FileFilter> out;
  std::vector<int> order;
  // table.seq gives the display order; indices beyond the table are dropped.
  for (std::uint8_t i : table.seq) {
    if (i < table.types.size()) order.push_back(i);
  }
  if (openDialog) {
    FileFilter common{"", {}, kCommonFilterType};
    for (int i : order) {
      // Type 0 is never part of the common entry.
      if (i == 0 || !table.types[std::size_t(i)].common) continue;
      for (std::string& p : TypePatterns(table.types[std::size_t(i)])) common.patterns.push_back(std::move(p));
    }
    if (!common.patterns.empty()) {
      common.label = std::string(LoadString(ids::kCommonFilesFilter)) + " (" + Joined(common.patterns) + ")";
      out.push_back(std::move(common));
    }
  }
  for (int i : order) {
    if (i == 0) {
      // Type 0 always becomes the all-files entry with pattern "*", whatever its own extensions.
      out.push_back(FileFilter{std::string(LoadString(ids::kAllFilesFilter)), {"*"}, 0});
      continue;
    }
    const FileType& type = table.types[std::size_t(i)];
    std::vector<std::string> patterns = TypePatterns(type);
    // A type with no patterns gets no entry, so entry positions need not match type indices.
    if (patterns.empty()) continue;
    // For example, description "C" with .c and .h gives the label "C (*.c;*.h)".
    std::string label = Utf16ToUtf8(type.description) + " (" + Joined(patterns) + ")";
    out.push_back(FileFilter{std::move(label), std::move(patterns), i});
  }
  return out;
}

bool FilterPasses(const FileFilter& filter, std::string_view fileName) {
  if (filter.allFiles()) return true;
  for (const std::string& p : filter.patterns) {
    if (Matches(p, fileName)) return true;
  }
  return false;
}

std::size_t ClampFilterIndex(int index, std::size_t count) {
  // An index that is negative or too large falls back: -1 or 5 with 3 entries both give 0.
  return index >= 0 && std::size_t(index) < count ? std::size_t(index) : 0;
}

std::size_t SaveAsFilterIndex(const std::vector<FileFilter>& filters, int documentType, bool untitled) {
  // An untitled document of type 0 looks for type 1; when no entry has the wanted type, the result
  // is 0.
  const int wanted = untitled && documentType == 0 ? 1 : documentType;
  for (std::size_t i = 0; i < filters.size(); ++i) {
    if (filters[i].type == wanted) return i;
  }
  return 0;
}

std::vector<std::u16string> FilterExtensions(const FileFilter& filter, const FileTypeTable& table) {
  std::vector<std::u16string> out;
  if (filter.allFiles()) return out;
  for (int i = 0; i < table.Count(); ++i) {
    const FileType& type = table.types[std::size_t(i)];
    // The common entry collects every common type except 0, in table index order rather than
    // display order.
    const bool wanted = filter.type == kCommonFilterType ? i != 0 && type.common : i == filter.type;
    if (wanted) out.insert(out.end(), type.extensions.begin(), type.extensions.end());
  }
  return out;
}

std::string DialogPath(const std::string& folder, const std::string& name, const std::string& home) {
  if (name == "~") return home;
  // "~" alone is home and "~/x" is x under home; a "~user" form is joined to folder like any
  // relative name.
  if (name.rfind("~/", 0) == 0) return path::Join(home, name.substr(2));
  if (path::IsAbsolute(name)) return name;
  return path::Join(folder, name);
}

std::vector<std::string> ResolveOpenNames(const std::string& folder, const std::vector<std::string>& names,
                                          const FileFilter& filter, const FileTypeTable& table, bool createAllowed,
                                          const std::string& home, Interaction& ui) {
  std::vector<std::string> accepted;
  const std::vector<std::u16string> extensions = FilterExtensions(filter, table);
  for (const std::string& name : names) {
    if (name.empty()) continue;
    const std::string full = DialogPath(folder, name, home);
    const FileKind kind = Info(full).kind;
    // Typed folders are skipped silently.
    if (kind == FileKind::Directory) continue;
    if (kind != FileKind::Missing) {
      accepted.push_back(full);
      continue;
    }
    // The first candidate that exists decides; a folder ends the search.
    std::string found;
    // For example, "main" with extensions c and h tries main.c, then main.h.
    for (const std::u16string& e : extensions) {
      const std::string candidate = full + "." + Utf16ToUtf8(e);
      const FileKind k = Info(candidate).kind;
      if (k == FileKind::Missing) continue;
      if (k != FileKind::Directory) found = candidate;
      break;
    }
    if (!found.empty()) {
      accepted.push_back(found);
      continue;
    }
    // Without createAllowed an unresolved name is dropped; with it, only a Yes answer keeps the
    // name.
    if (!createAllowed) continue;
    if (Ask(ui, ids::kCreateFileQuestion, full, Buttons::YesNoCancel, Icon::Question).answer == Answer::Yes) {
      accepted.push_back(full);
    }
  }
  // This message is shown once, after all names, and only when none was accepted.
  if (accepted.empty()) ui.Message(ids::kFilesNotFound, Buttons::Ok, Icon::Warning);
  return accepted;
}

bool SameFile(const std::string& a, const std::string& b) {
  const FileInfo x = Info(a), y = Info(b);
  // When either side is missing, the comparison falls back to normalized paths.
  if (x.kind != FileKind::Missing && y.kind != FileKind::Missing) return x.device == y.device && x.inode == y.inode;
  return path::Normalize(a) == path::Normalize(b);
}

std::string CheckSaveAsName(const std::string& folder, const std::string& typed, const FileFilter& filter,
                            const FileTypeTable& table, const std::vector<std::string>& otherDocuments,
                            const std::string& home, Interaction& ui) {
  if (typed.empty()) return {};
  std::string name = DialogPath(folder, typed, home);
  // The common entry offers no extension to add.
  const std::vector<std::u16string> extensions =
      filter.type == kCommonFilterType ? std::vector<std::u16string>{} : FilterExtensions(filter, table);
  const std::string leaf = path::FileName(name);
  // A dot must follow the first character and must not end the name, so ".profile" and "a." count
  // as having no extension.
  const bool hasExtension = leaf.find('.', 1) != std::string::npos && leaf.back() != '.';
  if (!hasExtension && !extensions.empty()) {
    const std::string first = Utf16ToUtf8(extensions.front());
    Answer add = Answer::Yes;
    if (extensions.size() > 1) add = Ask(ui, ids::kAddExtensionQuestion, first, Buttons::YesNoCancel, Icon::Question).answer;
    if (add == Answer::Cancel) return {};
    // A No answer keeps the typed name; "a." with extension c becomes "a.c" without a doubled dot.
    if (add == Answer::Yes) name += (name.back() == '.' ? "" : ".") + first;
  }
  if (Info(name).kind != FileKind::Missing &&
      Ask(ui, ids::kReplaceFileQuestion, name, Buttons::YesNo, Icon::Question).answer != Answer::Yes) {
    return {};
  }
  for (const std::string& other : otherDocuments) {
    // Empty paths in otherDocuments are passed over.
    if (!other.empty() && SameFile(other, name)) {
      ui.Message(ids::kFileOpenElsewhere, Buttons::Ok, Icon::Stop);
      return {};
    }
  }
  return name;
}

FileDialogMemory& AppFileDialogMemory() {
  static FileDialogMemory memory;
  return memory;
}

std::string DialogStartFolder(const FileDialogMemory& memory, bool saveDir, const Directories& dirs,
                              const std::string& home) {
  const std::string chosen = saveDir && !memory.startFolder.empty() ? memory.startFolder : dirs.current;
  // Each candidate must be an existing directory; the chosen folder is tried before the start
  // directory.
  for (const std::string& dir : {chosen, dirs.start}) {
    if (Exists(dir)) return WithoutTrailingSlash(dir);
  }
  return home;
}

void DialogFolderChanged(FileDialogMemory& memory, bool saveDir, const std::string& folder) {
  if (saveDir && !folder.empty()) memory.startFolder = folder;
}

void DialogEnded(Directories& dirs, const std::string& folder) {
  if (!folder.empty()) dirs.current = folder;
}

void RestoreStartDirectory(Directories& dirs) {
  dirs.current = WithoutTrailingSlash(dirs.start);
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  // An unset or empty HOME gives "/".
  return home && *home ? home : "/";
}

}  // namespace kastrell
