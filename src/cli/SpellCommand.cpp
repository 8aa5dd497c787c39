// spell: checks a file as the editor's Document spell check does, with the
// user's settings, word lists and dictionaries, and prints every word the
// check would stop at as "LINE:COLUMN WORD" instead of stopping.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/Directories.h"
#include "app/IniFiles.h"
#include "app/IniStore.h"
#include "app/UserValues.h"
#include "cli/Commands.h"
#include "cli/LoadOptions.h"
#include "cli/Output.h"
#include "platform/Utf.h"
#include "spell/HunspellEngine.h"
#include "spell/SpellRun.h"
#include "spell/SpellSession.h"
#include "spell/SpellText.h"
#include "text/CMyEditDoc.h"

namespace kastrell::cli {

namespace {

// Answers Ignore to every word and prints where it stands.
class PrintingHost final : public SpellHost {
 public:
  // locator_ maps an offset reported by the check back to a line and column of buffer. The host
  // holds buffer by reference, so the buffer must outlive it.
  explicit PrintingHost(const TextBuffer& buffer) : buffer_(buffer), locator_(buffer) {}
  int reported = 0;

  // Progress, Select and Replace do nothing and report success, so the document is never changed
  // and the check runs to the end.
  void Progress(int) override {}
  bool Select(std::int64_t, std::u16string_view) override { return true; }
  bool Replace(std::int64_t, std::u16string_view, std::u16string_view) override { return true; }
  SpellAnswer Ask(const SpellStop& stop) override {
    const TextPos at = locator_.Locate(stop.offset);
    // The column counts characters: a surrogate pair is one.
    std::int64_t column = 1;
    const std::u16string_view line = buffer_.LineView(at.line);
    for (std::int32_t i = 0; i < at.column; ++i)
      if (line[static_cast<std::size_t>(i)] < 0xDC00 || line[static_cast<std::size_t>(i)] > 0xDFFF) ++column;
    PrintOutput("%d:%lld %s\n", at.line + 1, static_cast<long long>(column), Utf16ToUtf8(stop.word).c_str());
    ++reported;
    // The default SpellAnswer is returned for every word, which is the Ignore that lets the check
    // go on.
    return {};
  }
  // Once a write to standard output has failed, the check stops, since nothing more would be
  // printed.
  bool Cancelled() override { return OutputFailed(); }
  bool WantsSuggestions() const override { return false; }

 private:
  const TextBuffer& buffer_;
  OffsetLocator locator_;
};

}  // namespace

const char* const kSpellUsage =
    "usage: kastrell-cli spell [--lang us|uk] [--html] [options] [--] FILE\n"
    "Checks the spelling of FILE as the editor's Document check does, with the user's settings,\n"
    "word lists and dictionaries, and prints each word not accepted as \"LINE:COLUMN WORD\" (both\n"
    "from 1, the column in characters). --lang chooses the language instead of the stored ones;\n"
    "--html skips HTML markup. Exit status: 0 nothing reported, 1 words reported, 2 an error.\n";

int RunSpell(int argc, char** argv) {
  const char* command = "spell";
  std::string lang;
  bool html = false;
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--") {
      // The "--" is kept with everything after it for ParseLoadOptions.
      for (; i < argc; ++i) rest.push_back(argv[i]);
      break;
    }
    if (a == "--lang") {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "kastrell-cli spell: --lang needs a value\n%s", kSpellUsage);
        return 2;
      }
      lang = argv[++i];
      // Only us and uk are accepted. Each one sets its own flag below and clears the other.
      if (lang != "us" && lang != "uk") {
        std::fprintf(stderr, "kastrell-cli spell: --lang must be us or uk (got '%s')\n", lang.c_str());
        return 2;
      }
    } else if (a == "--html") {
      html = true;
    } else {
      rest.push_back(argv[i]);
    }
  }
  LoadOptions options;
  if (!ParseLoadOptions(int(rest.size()), rest.data(), options, command)) return 2;
  if (options.help) {
    PrintOutput("%s%s", kSpellUsage, kLoadOptionsHelp);
    return FinishOutput(command) ? 0 : 2;
  }
  if (options.files.size() != 1) {
    std::fprintf(stderr, "kastrell-cli spell: %s\n%s", options.files.empty() ? "no FILE given" : "more than one FILE given",
                 kSpellUsage);
    return 2;
  }
  LoadSession load(options);
  CMyEditDoc doc;
  if (!load.Load(doc, options.files[0])) return 2;

  // The directories must be found before the INI path and the dictionary folder can be used.
  FindDirectories(load.posix);
  const Directories& dirs = AppDirectories();
  SpellSettings settings = IniStore::ReadFile(IniPath(kMainIni), [&](const IniBuffer* ini) {
    return ReadSpellSettings(ini, AppUserValues(), *load.posix.platform.system, dirs.install);
  });
  if (!lang.empty()) {
    settings.us = lang == "us";
    settings.uk = lang == "uk";
  }
  if (html) settings.ignoreHtml = true;

  HunspellEngine engine;
  SpellSession session(engine);
  // The user's own words count, but a check from the command line creates no
  // dictionary (nor writes into the installation when no INI folder exists).
  std::string userDictionary = dirs.ini + "/custom.usd";
  // access checks for read permission only, so a file that exists but cannot be read is treated as
  // absent.
  if (access(userDictionary.c_str(), R_OK) != 0) userDictionary.clear();
  const SpellOpenError error = session.Open(settings, dirs.install, userDictionary);
  // A nonzero message id means opening the dictionaries failed.
  if (error.message != 0) {
    std::fprintf(stderr, "kastrell-cli spell: %s\n", SpellOpenMessage(error).c_str());
    return 2;
  }
  const TextBuffer& buffer = doc.Buffer();
  // The whole document, from {0, 0} to EndPos, is checked as one text from offset 0, which is what
  // the locator maps back.
  const std::u16string text = SpellTextOf(buffer, {0, 0}, buffer.EndPos());
  PrintingHost host(buffer);
  RunSpellCheck(session, text, 0, host);
  if (!FinishOutput(command)) return 2;
  // A failed flush gives 2 even when words were reported.
  return host.reported > 0 ? 1 : 0;
}

}  // namespace kastrell::cli
