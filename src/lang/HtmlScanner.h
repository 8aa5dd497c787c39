// The HTML highlighting scanner: tags, attributes, entities and comments of a
// document highlighted as HTML, with script, style and server-script blocks
// handed to the ordinary scanner under the embedded language's syntax.
// ScanHtmlLineState is the state-only twin.
#pragma once
#include <cstdint>

#include "lang/ColourRuns.h"
#include "lang/ScanState.h"
#include "lang/ScanSyntax.h"
#include "lang/Scanner.h"

namespace kastrell {

struct HtmlContext {
  const ScanSyntax* own = nullptr;   // the document's syntax: SCRIPT_BEGIN, SCRIPT_END, SKIP_QUOTE
  const ScanSyntax* html = nullptr;  // tags, attributes, entities and the HTML colours
  const ScanSyntax* js = nullptr;
  const ScanSyntax* vbs = nullptr;
  const ScanSyntax* css = nullptr;
  bool serverScriptJs = false;     // the page's server script is JavaScript
  bool clientDefaultVbs = false;   // script tags without a language are VBScript
  bool toPosition = false;         // see ScanContext::toPosition

  // The syntax of the embedded block that state s is in.
  const ScanSyntax* BlockSyntax(ScanState s) const;
  // The bits a SCRIPT_BEGIN sets.
  ScanState ServerScriptBits() const;
};

// Scans the line text[lineStart, length); a limit lets it leave off early
// (see ScanLimit), inside an embedded block too.
ScanState ScanHtmlLine(const HtmlContext& cx, const char16_t* text, std::int32_t length, std::int32_t lineStart,
                       ScanState state, RunList& runs, ScanLimit* limit = nullptr);
ScanState ScanHtmlLineState(const HtmlContext& cx, const char16_t* text, std::int32_t length,
                            std::int32_t lineStart, ScanState state);

}  // namespace kastrell
