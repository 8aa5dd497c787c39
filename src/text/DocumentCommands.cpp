/*
 * Commands that work on a CMyEditDoc from outside: reload with the same or a chosen encoding,
 * delete to the trash or for good, file properties, text statistics, summing the numbers in text,
 * finding the matching header or source file, sending the text by mail, and forms that set a line
 * style, encoding or Prevent Editing across several documents. Questions and messages go through
 * an Interaction. File and code page work goes through CurrentPlatform(). A refused or failed
 * command returns false, nullopt or a zero count.
 */
#include "text/DocumentCommands.h"

#include <charconv>
#include <cstdio>
#include <ctime>

#include "platform/ChildProcess.h"
#include "platform/CodePages.h"
#include "platform/MessageBoxes.h"
#include "platform/Path.h"
#include "platform/Platform.h"
#include "platform/PlatformInteraction.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "platform/Trash.h"
#include "platform/Utf.h"
#include "text/CharTables.h"

namespace kastrell {

namespace {

// Stat returns an error value, so a file exists only when Stat succeeds and does not report it
// missing.
bool Exists(const std::string& p) {
  FileInfo info;
  return !CurrentPlatform().files->Stat(p, info) && info.kind != FileKind::Missing;
}

// Reloading replaces unsaved changes (one undo step brings them back): a
// modified document asks first, and Enter keeps the changes.
bool ConfirmReload(const CMyEditDoc& doc, const DocumentEnvironment& env) {
  if (!doc.IsModified()) return true;
  return InteractionOrUser(env.interaction)
             ->Show(MessageRequest{ids::kReloadDiscardsChangesQuestion,
                                    FormatString(LoadString(ids::kReloadDiscardsChangesQuestion), {doc.PathName()}),
                                    Buttons::YesNo, Icon::Question, {}, Answer::No})
             .answer == Answer::Yes;
}

// Only ASCII A to Z is folded, which is enough for the extensions compared below.
bool IEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool IEndsWith(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && IEquals(s.substr(s.size() - end.size()), end);
}

std::vector<std::string> g_attachments;

}  // namespace

// ---- Reload

bool ReloadCommand(CMyEditDoc& doc, DocumentEnvironment& env) {
  if (doc.PathName().empty() || !ConfirmReload(doc, env)) return false;
  // A modified document is reloaded with encodingBeforeChange; an unmodified one is reloaded with
  // the encoding it holds now.
  return doc.Reload(env, CodePage(doc.IsModified() ? doc.encodingBeforeChange : doc.encoding));
}

bool ReloadWithEncodingCommand(CMyEditDoc& doc, DocumentEnvironment& env, EncodingChooser& chooser) {
  if (doc.PathName().empty()) return false;
  // The chooser starts at the current encoding. The unsaved-changes question comes only after an
  // encoding is picked, and the pick is resolved through the platform's code pages before Reload.
  std::optional<CodePage> chosen = chooser.ChooseEncoding(CodePage(doc.encoding));
  if (!chosen || !ConfirmReload(doc, env)) return false;
  return doc.Reload(env, CodePage(chosen->Resolved(*CurrentPlatform().codePages)));
}

// ---- Delete

bool DeleteFileCommand(CMyEditDoc& doc, DocumentEnvironment& env, Trash& trash, bool permanent) {
  InteractionOrUser ui(env.interaction);
  if (doc.PathName().empty()) {
    ui->Message(ids::kNoFileName, Buttons::Ok, Icon::Information);
    return false;
  }
  const std::string p = doc.PathName();
  if (ui->Message(ids::kDeleteFileQuestion, FormatString(LoadString(ids::kDeleteFileQuestion), {p}), Buttons::YesNo,
                  Icon::Question)
          .answer != Answer::Yes)
    return false;
  if (doc.remote) {
    if (!env.hooks || !env.hooks->DeleteRemoteFile(doc)) return false;
  } else {
    // The document's own lock is released before removal and taken again when removal fails, so
    // the document keeps its lock on a file that is still there.
    doc.UnlockFile();
    FileError e = permanent ? CurrentPlatform().files->Remove(p) : trash.MoveToTrash(p);
    if (e) {
      ui->Message(ids::kTrashFailed, FormatString(LoadString(ids::kTrashFailed), {p}) + "\n\n" + e.message, Buttons::Ok,
                  Icon::Stop);
      doc.LockFile(p, env);
      return false;
    }
    // A removal that reported success but left the file in place counts as failure, with no
    // message.
    if (Exists(p)) return false;
  }
  if (env.hooks) env.hooks->RemoveFromRecentFiles(p);
  // The buffer keeps its text; only the modified flag is cleared, after the path has left the
  // recent list.
  doc.SetModified(false);
  return true;
}

// ---- Properties

std::optional<FileProperties> PropertiesCommand(const CMyEditDoc& doc, const DocumentEnvironment& env) {
  // A remote document's path names no file here.
  return PathProperties(doc.remote ? std::string() : doc.PathName(), env.interaction);
}

std::optional<FileProperties> PathProperties(const std::string& path, Interaction* interaction) {
  FileSystem& fs = *CurrentPlatform().files;
  FileProperties p;
  // Stat returns an error value. A failed Stat, a missing file or an empty path (untitled or
  // remote) all show the not-local message.
  if (path.empty() || fs.Stat(path, p.info) || p.info.kind == FileKind::Missing) {
    InteractionOrUser(interaction)->Message(ids::kNotLocalFile, Buttons::Ok, Icon::Information);
    return std::nullopt;
  }
  p.path = path;
  p.name = path::FileName(p.path);
  p.folder = path::DirName(p.path);
  // CheckWritable also returns an error value, hence the negation.
  p.writable = !fs.CheckWritable(p.path);
  return p;
}

// Each of the nine bits from 0400 down clears its letter when unset. The setuid, setgid and sticky
// bits then replace an execute letter with s or t, or with S or T when execute is off: 04755 gives
// rwsr-xr-x and 01644 gives rw-r--r-T.
std::string PermissionText(std::uint32_t mode) {
  std::string t = "rwxrwxrwx";
  for (int i = 0; i < 9; ++i)
    if (!(mode & (0400u >> i))) t[std::size_t(i)] = '-';
  const auto special = [&](std::uint32_t bit, std::size_t at, char set) {
    if (mode & bit) t[at] = t[at] == 'x' ? set : char(set - 'a' + 'A');
  };
  special(04000, 2, 's');
  special(02000, 5, 's');
  special(01000, 8, 't');
  return t;
}

std::vector<PropertyRow> PropertyRows(const FileProperties& p) {
  std::vector<PropertyRow> rows;
  rows.push_back({ids::kPropertiesName, p.name});
  rows.push_back({ids::kPropertiesFolder, p.folder});
  const bool folder = p.info.kind == FileKind::Directory;
  rows.push_back({ids::kPropertiesType, std::string(LoadString(folder ? ids::kPropertiesKindFolder : ids::kPropertiesKindFile))});
  if (!folder) rows.push_back({ids::kPropertiesSize, FormatString(LoadString(ids::kPropertiesBytes), {std::to_string(p.info.size)})});
  // The time is shown to the second in local time; when localtime_r fails, the row is empty.
  const std::time_t seconds = std::time_t(p.info.mtimeNs / 1000000000);
  std::tm local{};
  char when[32] = "";
  if (localtime_r(&seconds, &local)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
  rows.push_back({ids::kPropertiesModified, when});
  rows.push_back({ids::kPropertiesPermissions, PermissionText(p.info.mode)});
  return rows;
}

// ---- Statistics

TextStatistics CountTextStatistics(std::u16string_view text, std::int64_t lines, std::u16string_view delimiters) {
  TextStatistics s;
  s.units = std::int64_t(text.size());
  s.lines = lines;
  CodePages& pages = *CurrentPlatform().codePages;
  // ansiBytes is the length the text would take in the ANSI code page, measured by converting with
  // no output buffer; empty text skips the call.
  s.ansiBytes = text.empty()
                    ? 0
                    : std::int64_t(pages.FromUtf16(pages.AnsiCodePage(), text.data(), text.size(), nullptr, 0).length);
  bool inWord = false;
  // A word is a run of units for which DelimiterKind gives 0, counted at the run's first unit;
  // with space as a delimiter, "a  bc" gives 2.
  for (char16_t u : text) {
    bool wordUnit = DelimiterKind(u, delimiters) == 0;
    if (wordUnit && !inWord) ++s.words;
    inWord = wordUnit;
  }
  return s;
}

TextStatistics DocumentStatistics(const CMyEditDoc& doc, TextPos start, TextPos end, std::u16string_view delimiters) {
  const TextBuffer& buf = doc.Buffer();
  std::int64_t lines = buf.LineCount();
  if (start.line == end.line && start.column == end.column) {
    start = {0, 0};
    end = buf.EndPos();
  } else {
    if (end.line < start.line || (end.line == start.line && end.column < start.column)) std::swap(start, end);
    lines = end.line - start.line + 1;
  }
  std::u16string text = buf.GetTextString(start, end, doc.lineStyle,
                                          doc.typeValues.hardBreak ? WrapPoints::Separated : WrapPoints::Joined);
  return CountTextStatistics(text, lines, delimiters);
}

std::string WithThousands(std::int64_t n) {
  // A comma goes before each digit whose remaining digit count is a multiple of three: 1234567
  // becomes 1,234,567.
  std::string digits = std::to_string(n < 0 ? -n : n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return n < 0 ? "-" + out : out;
}

void ShowStatistics(Interaction& ui, const TextStatistics& s) {
  ui.Message(ids::kStatistics,
              FormatString(LoadString(ids::kStatistics), {WithThousands(s.units), WithThousands(s.ansiBytes),
                                                          WithThousands(s.words), WithThousands(s.lines)}),
              Buttons::Ok, Icon::Information);
}

// ---- Sum

double SumOfNumbers(std::u16string_view text) {
  double sum = 0;
  std::size_t i = 0;
  // A number is a run of digits, commas and periods, and a run of 50 or more units is skipped
  // whole. Commas are dropped, and a '-' right before the run makes it negative, so "-1,234.5 and
  // 6" sums to -1228.5. from_chars reads the longest valid prefix, so "1.2.3" adds 1.2, and a run
  // with no digit such as "." adds nothing.
  auto isNumberUnit = [](char16_t u) { return (u >= u'0' && u <= u'9') || u == u',' || u == u'.'; };
  while (i < text.size()) {
    if (!isNumberUnit(text[i])) {
      ++i;
      continue;
    }
    std::size_t start = i;
    while (i < text.size() && isNumberUnit(text[i])) ++i;
    if (i - start >= 50) continue;
    std::string number;
    if (start > 0 && text[start - 1] == u'-') number += '-';
    for (std::size_t k = start; k < i; ++k)
      if (text[k] != u',') number += char(text[k]);
    double value = 0;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (ec == std::errc()) sum += value;
  }
  return sum;
}

std::string FormatSum(double sum) {
  char buf[400];
  // %f gives six decimals. Trailing zeros and then a bare period are cut, so 12.500000 prints as
  // 12.5 and 3.000000 as 3. A tiny negative such as -0.0000001 ends as "-0" and prints as 0.
  std::snprintf(buf, sizeof buf, "%f", sum);
  std::string_view s = buf;
  if (s.find('.') != std::string_view::npos) {
    while (!s.empty() && s.back() == '0') s.remove_suffix(1);
    if (!s.empty() && s.back() == '.') s.remove_suffix(1);
  }
  return s == "-0" ? std::string("0") : std::string(s);
}

// ---- Open header

std::optional<std::string> FindHeaderPartner(const std::string& p) {
  const std::string name = path::FileName(p);
  const std::string ext = path::Extension(p);
  if (ext.empty()) return std::nullopt;
  const std::string base = p.substr(0, p.size() - ext.size());  // keeps the dot
  std::vector<std::string> candidates;
  // Extensions compare case-insensitively. .h and .hpp look for .c then .cpp; .xaml looks for the
  // .xaml.cs beside it; a .xaml.cs name looks for its .xaml; any other extension looks for .h then
  // .hpp. The first candidate that exists wins, so src/a.cpp tries src/a.h, then src/a.hpp.
  if (IEquals(ext, "h") || IEquals(ext, "hpp")) {
    candidates = {base + "c", base + "cpp"};
  } else if (IEquals(ext, "xaml")) {
    candidates = {p + ".cs"};
  } else if (IEndsWith(name, "xaml.cs")) {
    candidates = {p.substr(0, p.size() - 3)};
  } else {
    candidates = {base + "h", base + "hpp"};
  }
  for (const std::string& c : candidates)
    if (Exists(c)) return c;
  return std::nullopt;
}

std::optional<std::string> OpenHeaderCommand(Interaction& ui, const CMyEditDoc& doc) {
  std::optional<std::string> partner = doc.PathName().empty() ? std::nullopt : FindHeaderPartner(doc.PathName());
  if (!partner) ui.Message(ids::kHeaderNotFound, Buttons::Ok, Icon::Stop);
  return partner;
}

// ---- Mail

bool SendByMailEnabled(ChildProcessService& processes) {
  // The static keeps the first answer for the rest of the run, whatever processes object later
  // calls pass.
  static const bool available = !processes.FindProgram("xdg-email").empty();
  return available;
}

const std::vector<std::string>& MailAttachments() { return g_attachments; }

void DeleteMailAttachments() {
  for (const std::string& f : g_attachments) CurrentPlatform().files->Remove(f);
  g_attachments.clear();
}

bool SendByMailCommand(Interaction& ui, const CMyEditDoc& doc, ChildProcessService& processes, const std::string& tempDir) {
  ExtractedText all = doc.Buffer().GetAllText(LineStyle::Pc, WrapPoints::Joined);
  if (!all.ok) {
    ui.Message(ids::kMailNotSent, Buttons::Ok, Icon::Stop);
    return false;
  }
  std::string body = all.length > 0 ? Utf16ToUtf8(std::u16string_view(all.units.get(), std::size_t(all.length))) : "";
  std::vector<std::string> argv{"xdg-email"};
  // A body below kMailBodyLimit goes on the command line; a longer one is written to a unique file
  // in tempDir and attached. That file outlives the command because the detached mail program
  // reads it later, and DeleteMailAttachments removes every recorded one.
  if (body.size() < kMailBodyLimit) {
    argv.push_back("--body");
    argv.push_back(body);
  } else {
    FileSystem& fs = *CurrentPlatform().files;
    std::string name = path::FileName(doc.PathName().empty() ? doc.Title() : doc.PathName());
    std::string attachment;
    std::unique_ptr<File> file;
    if (fs.CreateUnique(tempDir, "kastrell-mail-", attachment, file) || file->Write(body.data(), body.size()) ||
        file->Close()) {
      // CreateUnique may have named a file before a later step failed, and that partial file is
      // removed.
      if (!attachment.empty()) fs.Remove(attachment);
      ui.Message(ids::kMailNotSent, Buttons::Ok, Icon::Stop);
      return false;
    }
    g_attachments.push_back(attachment);
    argv.push_back("--attach");
    argv.push_back(attachment);
  }
  // StartDetached returns an error value; when it fails, an attachment already written stays
  // recorded in g_attachments.
  if (processes.StartDetached(ChildProcessOptions::Detached(std::move(argv)))) {
    ui.Message(ids::kMailNotSent, Buttons::Ok, Icon::Stop);
    return false;
  }
  return true;
}

// ---- Multi-document forms

std::optional<LineStyle> PresetLineStyle(const std::vector<CMyEditDoc*>& chosen) {
  // With more than one document there is no preset line style, and the encoding preset is 0.
  if (chosen.size() == 1) return chosen[0]->lineStyle;
  return std::nullopt;
}

CodePage PresetEncoding(const std::vector<CMyEditDoc*>& chosen) {
  return CodePage(chosen.size() == 1 ? chosen[0]->encoding : 0);
}

int SetLineStyleOfDocuments(const std::vector<CMyEditDoc*>& chosen, std::optional<LineStyle> style,
                            DocumentEnvironment& env) {
  int changed = 0;
  // Each document whose SetLineSeparatorStyle returns true adds 1 through the bool, so the result
  // counts the documents that accepted the style.
  if (style)
    for (CMyEditDoc* d : chosen) changed += d->SetLineSeparatorStyle(*style, env);
  return changed;
}

int SetEncodingOfDocuments(const std::vector<CMyEditDoc*>& chosen, std::optional<CodePage> encoding,
                           DocumentEnvironment& env) {
  int changed = 0;
  if (encoding) {
    // The chosen encoding is resolved once through the platform's code pages, and every document
    // gets that same result.
    const CodePage enc(encoding->Resolved(*CurrentPlatform().codePages));
    for (CMyEditDoc* d : chosen) changed += d->SetEncoding(enc, env);
  }
  return changed;
}

void ApplyPreventEditingToAll(DocumentSet& docs, DocumentEnvironment& env, bool preventEditing) {
  // The global setting is changed first, then each open document gets the same value.
  env.settings.preventEditing = preventEditing;
  for (CMyEditDoc* d : docs.Documents()) d->ApplyPreventEditing(preventEditing);
}

}  // namespace kastrell
