// convert: loads a file as the editor loads it and writes it as the editor
// saves it, in another encoding or line separator style.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/LoadOptions.h"
#include "cli/Output.h"
#include "platform/Platform.h"
#include "platform/PlatformInteraction.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "platform/posix/PosixPlatform.h"
#include "text/FileLoader.h"
#include "text/FileWriter.h"

namespace kastrell::cli {

// Converts a file by running the editor's own load and save: convert's options are taken out of
// the arguments and everything else goes to the shared load-option parser, the file is loaded
// through a LoadSession, and the document's encoding and line style are then replaced before the
// editor's writer saves it. The session's platform counts how often the "characters may be lost"
// question was shown, and comparing those counts before and after each step tells a lossy decode
// or a lossy save apart from other failures. Usage errors exit 2; a refused load or write exits 1
// and leaves OUT unwritten.
const char* const kConvertUsage =
    "usage: kastrell-cli convert --encoding N --line-style 0|1|2 [--bom 0|1] [--lossy] [--backup] [options]\n"
    "       [--] IN OUT\n"
    "Loads IN as the editor does and saves the text as OUT.\n"
    "  --encoding N      code page to write (1200/1201 UTF-16 LE/BE, 65001 UTF-8, 0 ANSI)\n"
    "  --line-style S    0 UNIX (LF), 1 PC (CR LF), 2 MAC (CR)\n"
    "  --bom 0|1         UTF-8 only: 1 writes the signature, 0 leaves it out (default: keep what IN had)\n"
    "  --lossy           allow a conversion that loses something: bytes of IN that its encoding cannot\n"
    "                    decode become U+FFFD (a last odd byte of UTF-16 is dropped), characters OUT's\n"
    "                    code page lacks become '?'; by default such a conversion fails and OUT is\n"
    "                    left alone\n"
    "  --from N          decode IN with code page N instead of detecting\n"
    "  --backup          first copy an existing OUT to OUT.bak, as the editor's save makes a backup; a\n"
    "                    name that is not a plain file of yours (a link, a folder, a FIFO, a file with\n"
    "                    other names) is left alone and the backup goes to the first OUT.N.bak it may take\n";

int RunConvert(int argc, char** argv) {
  std::vector<char*> rest;
  long encoding = -1, style = -1, bom = -1, from = 0;
  bool lossy = false, backup = false;
  // Only convert's own options are consumed here; every other argument, including options meant
  // for ParseLoadOptions, is collected in rest in its original order.
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--") {
      // The load options see it too, so that the file names after it stay files.
      for (; i < argc; ++i) rest.push_back(argv[i]);
      break;
    }
    // Takes the next argument only when it parses inside [lo, hi]; otherwise the message shows the
    // offending value when there is one, e.g. "--line-style 3" gives "needs a number from 0 to 2
    // (got '3')".
    auto number = [&](long lo, long hi, long& v) {
      if (i + 1 < argc && ParseInt(argv[i + 1], lo, hi, v)) {
        ++i;
        return true;
      }
      std::fprintf(stderr, "kastrell-cli convert: %s needs a number from %ld to %ld%s%s%s\n", a.c_str(), lo, hi,
                   i + 1 < argc ? " (got '" : "", i + 1 < argc ? argv[i + 1] : "", i + 1 < argc ? "')" : "");
      return false;
    };
    // 0 is accepted without asking CodePageRefusal; any other number must get an empty refusal
    // text, or that text is printed as the reason.
    auto codePage = [&](long& v) {
      if (!number(0, 99999, v)) return false;
      std::string why = v == 0 ? std::string() : CodePageRefusal(v);
      if (why.empty()) return true;
      std::fprintf(stderr, "kastrell-cli convert: %s %ld: %s\n", a.c_str(), v, why.c_str());
      return false;
    };
    bool ok = true;
    if (a == "--encoding") ok = codePage(encoding);
    else if (a == "--line-style") ok = number(0, 2, style);
    else if (a == "--bom") ok = number(0, 1, bom);
    else if (a == "--from") ok = codePage(from);
    else if (a == "--lossy") lossy = true;
    else if (a == "--backup") backup = true;
    else rest.push_back(argv[i]);
    // The first bad option ends the command with the usage status 2.
    if (!ok) return 2;
  }
  LoadOptions options;
  if (!ParseLoadOptions(int(rest.size()), rest.data(), options, "convert")) return 2;
  if (options.help) {
    PrintOutput("%s%s", kConvertUsage, kLoadOptionsHelp);
    return FinishOutput("convert") ? 0 : 1;
  }
  std::string missing;
  if (encoding < 0) missing += " --encoding";
  if (style < 0) missing += " --line-style";
  // Both problems are reported before the usage text, so one run names every missing piece.
  if (!missing.empty() || options.files.size() != 2) {
    if (!missing.empty()) std::fprintf(stderr, "kastrell-cli convert: missing%s\n", missing.c_str());
    if (options.files.size() != 2)
      std::fprintf(stderr, "kastrell-cli convert: needs IN and OUT, got %zu file name%s\n", options.files.size(),
                   options.files.size() == 1 ? "" : "s");
    std::fprintf(stderr, "%s", kConvertUsage);
    return 2;
  }
  // An encoding already set through the load options takes precedence over --from.
  if (options.encoding == 0) options.encoding = std::int32_t(from);
  // Bytes that cannot be decoded: fail unless --lossy (or an explicit --invalid) says otherwise.
  if (options.invalid.empty()) options.invalid = lossy ? "no" : "cancel";
  const std::string& in = options.files[0];
  const std::string& out = options.files[1];
  LoadSession session(options);
  PosixPlatform& posix = session.posix;
  CMyEditDoc doc;
  // The same question serves the load and the write; its show count is what tells which step lost
  // something.
  const unsigned lossQuestion = ids::kCharactersMayBeLostQuestion;
  if (!session.Load(doc, in)) {
    // The question was shown during the load, so the decode was refused under "cancel"; any other
    // load failure exits 1 without this message.
    if (posix.boxes.Shown(lossQuestion) > 0)
      std::fprintf(stderr,
                   "kastrell-cli convert: %s cannot be decoded without loss (bytes its encoding does not define, or "
                   "an odd byte count in UTF-16); %s was not written. --lossy converts anyway.\n",
                   in.c_str(), out.c_str());
    return 1;
  }
  // Characters the target lacks: Cancel (fail) unless --lossy says No (write '?').
  const std::size_t asked = posix.boxes.Shown(lossQuestion);
  // The count kept in asked lets the check below see only questions the write asks, and the queued
  // answer is what that question receives.
  posix.boxes.AddAnswer(lossQuestion, lossy ? Answer::No : Answer::Cancel);
  // 0 is resolved to the platform's actual ANSI code page, so the failure message prints a real
  // code page number.
  doc.encoding = encoding == 0 ? posix.codePages.AnsiCodePage() : std::int32_t(encoding);
  doc.lineStyle = static_cast<LineStyle>(style);
  WriteEnvironment write;
  // bom stays -1 when --bom is absent, which keeps whatever signature IN had.
  write.bom = bom < 0 ? BomPolicy::Keep : bom == 1 ? BomPolicy::Always : BomPolicy::Never;
  // Beside OUT: the settings' "Backup Dir" is the editor's, not the command's.
  if (backup) MakeBackup(SaveSettings{}, out, "", "", out, false, &UserInteraction());
  if (!WriteDocumentFile(doc, out, WriteMode::Interactive, write)) {
    // Only a question asked during this write means unrepresentable characters; other write
    // failures exit 1 without this message.
    if (posix.boxes.Shown(lossQuestion) > asked)
      std::fprintf(stderr,
                   "kastrell-cli convert: the text has characters that code page %d cannot represent; %s was not "
                   "written. --lossy writes them as '?'.\n",
                   doc.encoding, out.c_str());
    return 1;
  }
  // The success status 0 is handed to EndWithoutTeardown instead of being returned.
  EndWithoutTeardown(0);
}

}  // namespace kastrell::cli
