// highlight: prints the colour runs of every line of a file as the editor
// highlights it, or the file as a standalone HTML page in the copy-as-HTML
// form. The type comes from the file's name (and first line), as when the
// editor opens it, unless --type names one; the file types and "Disable
// Syntax" are the user's, read from the INI directory as the editor reads them.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/IniFiles.h"
#include "cli/Commands.h"
#include "cli/DocumentCommand.h"
#include "cli/LoadOptions.h"
#include "cli/Output.h"
#include "cli/Utf8Writer.h"
#include "html/CopyAsHtml.h"
#include "lang/DocumentHighlight.h"
#include "lang/FileTypes.h"
#include "platform/Utf.h"
#include "text/CMyEditDoc.h"

namespace kastrell::cli {

namespace {

void AppendRunsJson(std::string& out, const RunList& runs) {
  out += '[';
  char buf[40];
  for (std::size_t i = 0; i < runs.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%s[%u,%d]", i ? "," : "", runs[i].colour, runs[i].start);
    out += buf;
  }
  out += "]\n";
}

// Drops runs whose colour repeats the one before, as the display cache does.
void Compact(RunList& runs) {
  std::size_t k = 0;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (k == 0 || runs[i].colour != runs[k - 1].colour) runs[k++] = runs[i];
  }
  runs.resize(k);
}

std::string HtmlEscaped(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '&') out += "&amp;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
  return out;
}

}  // namespace

const char* const kHighlightUsage =
    "usage: kastrell-cli highlight [--type NAME|INDEX] [--format runs|html] [options] [--] FILE\n"
    "Highlights FILE as the editor does. runs: one JSON array per line, each run [colour, start] with the\n"
    "colour as 0x00BBGGRR (16777215: the default text colour) and start in UTF-16 units. html: a standalone\n"
    "UTF-8 page whose body is the copy-as-HTML form. --type: a file type by index, description or syntax\n"
    "name (cpp, html, ...); default: matched from the file name and first line.\n";

int RunHighlight(int argc, char** argv) {
  const char* command = "highlight";
  std::string typeArg, format = "runs";
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--") {
      for (; i < argc; ++i) rest.push_back(argv[i]);
      break;
    }
    if ((a == "--type" || a == "--format") && i + 1 >= argc) {
      std::fprintf(stderr, "kastrell-cli highlight: %s needs a value\n%s", a.c_str(), kHighlightUsage);
      return 2;
    }
    if (a == "--type") typeArg = argv[++i];
    else if (a == "--format") format = argv[++i];
    else rest.push_back(argv[i]);
  }
  LoadOptions options;
  if (!ParseLoadOptions(int(rest.size()), rest.data(), options, command)) return 2;
  if (options.help) {
    PrintOutput("%s%s", kHighlightUsage, kLoadOptionsHelp);
    return FinishOutput(command) ? 0 : 1;
  }
  if (format != "runs" && format != "html") {
    std::fprintf(stderr, "kastrell-cli highlight: --format must be runs or html (got '%s')\n", format.c_str());
    return 2;
  }
  if (options.files.size() != 1) {
    std::fprintf(stderr, "kastrell-cli highlight: %s\n%s", options.files.empty() ? "no FILE given" : "more than one FILE given",
                 kHighlightUsage);
    return 2;
  }
  LoadSession session(options);
  CMyEditDoc doc;
  const std::string& path = options.files[0];
  if (!session.Load(doc, path)) return 1;

  const std::optional<AppliedType> applied = ApplyTypeOption(doc, path, typeArg, "highlight");
  if (!applied) return 2;
  const FileTypeTable& table = AppFileTypes();
  const int type = applied->type;
  const bool descriptionFile = applied->descriptionFile;
  Highlighter h(doc.Buffer());
  ConfigureHighlighter(h, table, type, descriptionFile, GetIniInt(kMainIni, u"Files", u"JScript", 0) != 0);
  h.Recompute();

  const TextBuffer& b = doc.Buffer();
  Utf8Writer out;
  RunList runs;
  if (format == "runs") {
    std::string line;
    for (std::int32_t i = 0; i < b.LineCount() && !OutputFailed(); ++i) {
      h.LineRuns(i, runs);
      Compact(runs);
      line.clear();
      AppendRunsJson(line, runs);
      out.Bytes(line);
    }
  } else {
    // The page goes out a line at a time: the lines of the copy-as-HTML form
    // between its opening and its closing.
    std::string name = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    out.Bytes("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + HtmlEscaped(name) +
              "</title>\n<style>pre, font { font-family: monospace; }</style>\n</head>\n<body>\n");
    out.Units(HtmlLinesOpening(u"monospace"));
    std::u16string line;
    for (std::int32_t i = 0; i < b.LineCount() && !OutputFailed(); ++i) {
      h.LineRuns(i, runs);
      Compact(runs);
      line.clear();
      if (i > 0) line += u"\r\n";
      AppendHtmlLine(line, b.LineView(i), runs.data(), std::int32_t(runs.size()), 0x000000);
      out.Units(line);
    }
    out.Units(kHtmlLinesClosing);
    out.Bytes("</body>\n</html>\n");
  }
  ReleaseFileType(doc);
  out.Flush();
  return FinishOutput(command) ? 0 : 1;
}

}  // namespace kastrell::cli
