// html: the editor's HTML conversions over a whole file (characters to
// entities, entities to characters, tag removal), printed as UTF-8 with lines
// joined by LF as decode prints a file. The file is loaded as the editor
// loads it and converted a line at a time, so no second copy of it is made.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/DocumentCommand.h"
#include "cli/LoadOptions.h"
#include "cli/Output.h"
#include "cli/Utf8Writer.h"
#include "html/HtmlConvert.h"
#include "lang/FileTypes.h"
#include "lang/SyntaxDef.h"
#include "text/CMyEditDoc.h"

namespace kastrell::cli {

namespace {

// The three conversions. Encode and Decode depend on the entity scope, Strip does not.
enum class Op { Encode, Decode, Strip };

}  // namespace

const char* const kHtmlUsage =
    "usage: kastrell-cli html encode|decode|strip [--html|--text] [options] [--] FILE\n"
    "Converts FILE as the editor's HTML commands do and prints the result (UTF-8, lines joined by LF).\n"
    "encode: characters to entity names; decode: entity names to characters; strip: removes tags.\n"
    "--html leaves '<' and '>' alone (an HTML document), --text converts them; default: the file type\n"
    "of the name decides.\n";

// The operation must be the first argument. Only --help or -h may stand in its place.
int RunHtml(int argc, char** argv) {
  const char* command = "html";
  if (argc < 1) {
    std::fprintf(stderr, "kastrell-cli html: no operation given\n%s", kHtmlUsage);
    return 2;
  }
  const std::string name = argv[0];
  if (name == "--help" || name == "-h") {
    PrintOutput("%s%s", kHtmlUsage, kLoadOptionsHelp);
    return FinishOutput(command) ? 0 : 1;
  }
  Op op;
  if (name == "encode") op = Op::Encode;
  else if (name == "decode") op = Op::Decode;
  else if (name == "strip") op = Op::Strip;
  else {
    std::fprintf(stderr, "kastrell-cli html: unknown operation '%s'\n%s", name.c_str(), kHtmlUsage);
    return 2;
  }
  // 0 means neither flag was given, and the file type then decides. A later flag overrides an
  // earlier one.
  int scopeArg = 0;  // 1 --html, 2 --text
  std::vector<char*> rest;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--") {
      for (; i < argc; ++i) rest.push_back(argv[i]);
      break;
    }
    if (a == "--html") scopeArg = 1;
    else if (a == "--text") scopeArg = 2;
    else rest.push_back(argv[i]);
  }
  LoadOptions options;
  if (!ParseLoadOptions(int(rest.size()), rest.data(), options, command)) return 2;
  if (options.help) {
    PrintOutput("%s%s", kHtmlUsage, kLoadOptionsHelp);
    return FinishOutput(command) ? 0 : 1;
  }
  if (options.files.size() != 1) {
    std::fprintf(stderr, "kastrell-cli html: %s\n%s", options.files.empty() ? "no FILE given" : "more than one FILE given",
                 kHtmlUsage);
    return 2;
  }
  LoadSession session(options);
  CMyEditDoc doc;
  const std::string& path = options.files[0];
  // ExitStatus turns this 1 into kOutOfMemoryExit when the load failed for lack of memory.
  if (!session.Load(doc, path)) return ExitStatus(1);
  bool html = scopeArg == 1;
  // Only when no flag was given and the operation uses the scope is the file type applied and
  // asked about. Strip then keeps the Text scope.
  if (scopeArg == 0 && op != Op::Strip) {
    if (!ApplyTypeOption(doc, path, "", command)) return 2;
    const SyntaxDef* syntax = DocumentSyntax(doc);
    // A document with no syntax definition is treated as text, so '<' and '>' are converted.
    html = syntax && syntax->UsesHtmlScanner();
  }
  const EntityScope scope = html ? EntityScope::Html : EntityScope::Text;

  const TextBuffer& b = doc.Buffer();
  Utf8Writer out;
  std::u16string piece;
  // The decoder and the stripper live across all lines, so an entity or a tag that runs past a
  // line break is still recognised. Only the one for the chosen operation is fed.
  EntityDecoder decoder(scope);
  TagStripper stripper;
  for (std::int32_t i = 0; i < b.LineCount() && !OutputFailed(); ++i) {
    piece.clear();
    const std::u16string_view line = b.LineView(i);
    // The last line gets no break, so the output ends without an added LF. A two-line file yields
    // "a\nb".
    const std::u16string_view brk = i + 1 < b.LineCount() ? u"\n" : u"";
    switch (op) {
      case Op::Encode:
        AppendCharactersAsEntities(piece, line, scope);
        piece += brk;
        break;
      case Op::Decode:
        decoder.Feed(line, piece);
        // The break is fed through the decoder like any other text, so whatever it is holding sees
        // the break in order.
        decoder.Feed(brk, piece);
        break;
      case Op::Strip:
        stripper.Feed(line, piece);
        stripper.Feed(brk, piece);
        break;
    }
    out.Units(piece);
  }
  piece.clear();
  // Finish emits what the decoder or stripper still holds at the end of the file, such as an
  // unterminated entity or tag.
  if (op == Op::Decode) decoder.Finish(piece);
  if (op == Op::Strip) stripper.Finish(piece);
  out.Units(piece);
  out.Flush();
  const bool finished = FinishOutput(command);
  // An output failure gives 1, and an out-of-memory message turns either status into
  // kOutOfMemoryExit.
  EndWithoutTeardown(ExitStatus(finished ? 0 : 1));
}

}  // namespace kastrell::cli
