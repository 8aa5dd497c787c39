/*
 * Keeps the recovery list file: FormatRecoveryList and ParseRecoveryList turn entries into
 * tab-separated lines with escaped names and back, and Update reads, edits and rewrites the whole
 * file while it holds an exclusive lock on a ".lock" file beside it. CopyWritten and CopyResolved
 * add or drop the entry for one copy path, and Pending drops entries whose copy fails StillTheCopy
 * and returns the rest oldest first. Resolve deletes a copy or describes what to open, and
 * OpenRecoveredCopy loads that description into a document.
 */
#include "app/RecoveryList.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <unordered_map>

#include "app/Directories.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/Platform.h"
#include "text/DocumentEnvironment.h"
#include "text/FileLoader.h"

namespace kastrell {

namespace {

// Begins with '#', so ParseRecoveryList skips it like any other '#' line.
constexpr std::string_view kHeader = "# kastrell recovery list 1\n";
// A list this large is no list of ours; it is read as empty.
constexpr std::size_t kMaxListBytes = std::size_t(16) << 20;
// The kind field must be 0, 1 or 2; ParseEntry rejects any other number.
constexpr int kKinds = 3;

// The backslash is escaped too, so Unescape can tell a written "\t" from a real backslash followed
// by t. A raw tab would split a field and a raw line break would split the line.
void AppendEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default: out += c;
    }
  }
}

// Undoes AppendEscaped; false for an escape it never writes.
bool Unescape(std::string_view text, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    // A lone backslash at the end of the text has nothing to escape and fails.
    if (++i == text.size()) return false;
    switch (text[i]) {
      case '\\': out += '\\'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case 'n': out += '\n'; break;
      default: return false;
    }
  }
  return true;
}

// The whole text must be a number: "12x" stops early and fails, and a value out of range for
// Number fails with result_out_of_range.
template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && stop == end && !text.empty();
}

// One line of the list into entry.
bool ParseEntry(std::string_view line, RecoveryEntry& entry) {
  // Seven tabs give eight fields. With an eighth tab the loop finds count already at 8 on its next
  // turn and fails at once; fewer than seven tabs fail the count check below.
  constexpr std::size_t kFields = 8;
  std::string_view fields[kFields];
  std::size_t count = 0;
  for (;;) {
    if (count == kFields) return false;  // a field too many
    const std::size_t tab = line.find('\t');
    fields[count++] = line.substr(0, tab);
    if (tab == std::string_view::npos) break;
    line.remove_prefix(tab + 1);
  }
  if (count != kFields) return false;
  int kind = 0;
  if (!ParseNumber(fields[0], kind) || kind < 0 || kind >= kKinds) return false;
  entry.kind = static_cast<CopyKind>(kind);
  // Only the copy must be an absolute path; an empty document or title field unescapes to "" and
  // is accepted.
  return ParseNumber(fields[1], entry.timeNs) && ParseNumber(fields[2], entry.size) &&
         ParseNumber(fields[3], entry.encoding) && ParseNumber(fields[4], entry.copyEncoding) &&
         Unescape(fields[5], entry.copy) && Unescape(fields[6], entry.document) && Unescape(fields[7], entry.title) &&
         path::IsAbsolute(entry.copy);
}

std::string MarkerOf(const std::string& copy) { return copy + std::string(kUnfinishedMarkerSuffix); }

// Whether the copy of entry is still the file that was written, so that
// nothing the user made since under that name is taken for it. Automatic
// saving replaces its copy every few seconds and tells the list afterwards:
// a program killed between the two leaves a newer copy under the recorded
// name, which is that document's latest work, so a newer automatic copy is
// taken (and the entry follows it).
bool StillTheCopy(FileSystem& fs, RecoveryEntry& entry) {
  FileInfo info;
  if (fs.StatNoFollow(entry.copy, info) || info.kind != FileKind::Regular) return false;
  // Only an automatic copy may be newer than its entry, and it then takes the file's size and time
  // so the exact check below passes. An older time still fails.
  if (entry.kind == CopyKind::Automatic && info.mtimeNs > entry.timeNs) {
    entry.size = info.size;
    entry.timeNs = info.mtimeNs;
  }
  if (info.size != entry.size || info.mtimeNs != entry.timeNs) return false;
  // An unfinished save also needs its marker file, a regular file, beside the copy.
  if (entry.kind != CopyKind::UnfinishedSave) return true;
  FileInfo marker;
  return !fs.StatNoFollow(MarkerOf(entry.copy), marker) && marker.kind == FileKind::Regular;
}

}  // namespace

// Each entry is one line: kind, four numbers widened to int64, then three escaped names. Kind 1,
// time 100, size 5, encodings 0 and 0, copy "/t/a", no document, title "x" give
// "1\t100\t5\t0\t0\t/t/a\t\tx".
std::string FormatRecoveryList(const std::vector<RecoveryEntry>& entries) {
  std::string out(kHeader);
  for (const RecoveryEntry& e : entries) {
    out += std::to_string(static_cast<int>(e.kind));
    for (std::int64_t n : {e.timeNs, std::int64_t(e.size), std::int64_t(e.encoding), std::int64_t(e.copyEncoding)}) {
      out += '\t';
      out += std::to_string(n);
    }
    for (const std::string* text : {&e.copy, &e.document, &e.title}) {
      out += '\t';
      AppendEscaped(out, *text);
    }
    out += '\n';
  }
  return out;
}

std::vector<RecoveryEntry> ParseRecoveryList(std::string_view text) {
  std::vector<RecoveryEntry> entries;
  std::unordered_map<std::string, std::size_t> byCopy;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    RecoveryEntry entry;
    if (line.empty() || line[0] == '#' || !ParseEntry(line, entry)) continue;
    // byCopy maps a copy path to its index, so a later line for the same copy overwrites the
    // earlier entry in place and keeps its position.
    auto [at, added] = byCopy.try_emplace(entry.copy, entries.size());
    if (added) entries.push_back(std::move(entry));
    else entries[at->second] = std::move(entry);
  }
  return entries;
}

RecoveryList::RecoveryList(std::string file) : file_(std::move(file)) {}

template <typename Change>
bool RecoveryList::Update(Change change) {
  FileSystem& fs = *CurrentPlatform().files;
  fs.MakeDirectories(path::DirName(file_));
  std::unique_ptr<File> lock;
  // Nonzero means the lock was not taken. The lock is held by the unique_ptr until Update returns,
  // so the read and the write below happen under it.
  if (fs.LockExclusive(file_ + ".lock", lock)) return false;
  std::string text;
  // Past kMaxListBytes the callback returns EFBIG, which turns the read into a failure and so the
  // list into an empty one.
  FileError read = ReadInChunks(fs, file_, [&](const char* data, std::size_t size) {
    if (text.size() + size > kMaxListBytes) return FileError{EFBIG, "too large"};
    text.append(data, size);
    return FileError{};
  });
  // A missing, unreadable or broken list is an empty one: the copies stay on disk.
  std::vector<RecoveryEntry> entries = read ? std::vector<RecoveryEntry>{} : ParseRecoveryList(text);
  // When change reports no edit, the file is left as it was and the call counts as a success.
  if (!change(entries)) return true;
  const std::string out = FormatRecoveryList(entries);
  return !ReplaceFileContents(fs, file_, out.data(), out.size());
}

void RecoveryList::CopyWritten(const RecoverableCopy& copy) {
  try {
    Update([&](std::vector<RecoveryEntry>& entries) {
      // Erasing first and appending puts the rewritten entry at the end of the list.
      std::erase_if(entries, [&](const RecoveryEntry& e) { return e.copy == copy.copy; });
      entries.push_back(copy);
      return true;
    });
  } catch (const std::exception&) {
    // Only the list lacks the entry; the copy itself was written.
  }
}

void RecoveryList::CopyResolved(const std::string& copy) {
  try {
    Update([&](std::vector<RecoveryEntry>& entries) {
      // Writes the list only when an entry was actually removed.
      return std::erase_if(entries, [&](const RecoveryEntry& e) { return e.copy == copy; }) > 0;
    });
  } catch (const std::exception&) {
  }
}

std::vector<RecoveryEntry> RecoveryList::Pending() {
  FileSystem& fs = *CurrentPlatform().files;
  std::vector<RecoveryEntry> pending;
  Update([&](std::vector<RecoveryEntry>& entries) {
    bool changed = false;
    std::erase_if(entries, [&](RecoveryEntry& e) {
      const std::int64_t written = e.timeNs;
      const bool kept = StillTheCopy(fs, e);
      // An automatic entry may have taken a newer time in StillTheCopy, and that also counts as a
      // change, so the new time is stored. If the lock fails, change never runs and pending stays
      // empty.
      changed |= !kept || e.timeNs != written;
      return !kept;
    });
    pending = entries;
    return changed;
  });
  // A stable sort keeps the file's order among entries with equal times.
  std::stable_sort(pending.begin(), pending.end(),
                   [](const RecoveryEntry& a, const RecoveryEntry& b) { return a.timeNs < b.timeNs; });
  return pending;
}

std::optional<RecoveryOpen> RecoveryList::Resolve(const RecoveryEntry& entry, RecoveryChoice choice) {
  FileSystem& fs = *CurrentPlatform().files;
  switch (choice) {
    case RecoveryChoice::Later: return std::nullopt;
    case RecoveryChoice::Discard:
      // StillTheCopy works on a copy of the entry so that the caller's entry is untouched. A copy
      // that is no longer the one written is left on disk, but the entry is dropped either way.
      if (RecoveryEntry current = entry; StillTheCopy(fs, current)) {
        if (entry.kind != CopyKind::UnfinishedSave) {
          fs.Remove(entry.copy);
        } else if (UnfinishedSave save; !ReadUnfinishedSave(fs, MarkerOf(entry.copy), save)) {
          DiscardUnfinishedSave(fs, save);
        }
      }
      CopyResolved(entry.copy);
      return std::nullopt;
    case RecoveryChoice::Open: break;
  }
  RecoveryOpen open;
  open.copy = entry.copy;
  open.copyEncoding = entry.copyEncoding;
  open.encoding = entry.encoding;
  // Only an absolute path is kept as the document's name. Anything else opens untitled: an empty
  // document uses the stored title, otherwise the name part of the document.
  if (path::IsAbsolute(entry.document)) {
    open.document = entry.document;
  } else {
    open.title = entry.document.empty() ? entry.title : NamePart(entry.document);
  }
  return open;
}

RecoveryList& AppRecoveryList() {
  // The list's path is computed once, on the first call.
  static RecoveryList list(RecoveryListPath(*CurrentPlatform().system));
  return list;
}

bool OpenRecoveredCopy(CMyEditDoc& doc, const RecoveryOpen& what, DocumentEnvironment& env) {
  const std::string& name = what.document.empty() ? what.title : what.document;
  // The copy is loaded with the forced code page and under the name the document will have.
  if (!LoadFile(doc, what.copy, name, env.LoadWith(CodePage(what.copyEncoding)))) return false;
  if (!what.document.empty()) {
    doc.SetPathName(what.document);
    // The file as it is now: the user chose to put this text over it.
    doc.StoreFileTime(what.document, false, env);
  } else {
    doc.SetTitle(what.title);
  }
  // Encoding 0 keeps the one the copy was loaded with. encodingBeforeChange is then set to the
  // same value.
  if (what.encoding != 0) doc.encoding = what.encoding;
  doc.encodingBeforeChange = doc.encoding;
  doc.tempCopyPath = what.copy;
  doc.MatchFileType(env);
  // Marked modified so the recovered text counts as unsaved work.
  doc.SetModified(true);
  return true;
}

}  // namespace kastrell
