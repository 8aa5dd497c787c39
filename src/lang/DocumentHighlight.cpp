#include "lang/DocumentHighlight.h"

#include "lang/FileTypes.h"

namespace kastrell {

// Picks the syntaxes a highlighter needs from the file-type table. Each document uses its own
// type's syntax, and HTML-scanned types add the embedded-language syntaxes. The HTML slot is
// filled even for an out-of-range type, so description files still get colours.
HighlightSyntaxes HighlightSyntaxesOf(const FileTypeTable& table, int type) {
  HighlightSyntaxes s;
  if (table.Count() > kTypeHtml) s.html = &table.syntax[kTypeHtml];  // description files take its colours
  if (type < 0 || type >= table.Count()) return s;
  const SyntaxDef& own = table.syntax[std::size_t(type)];
  s.own = &own;
  s.ownIsCss = type == kTypeCss;
  // The embedded JavaScript, VBScript and CSS syntaxes are set only when the own syntax uses the
  // HTML scanner.
  if (own.UsesHtmlScanner() && table.Count() > kTypeCss) {
    s.js = &table.syntax[kTypeJavaScript];
    s.vbs = &table.syntax[kTypeVbScript];
    s.css = &table.syntax[kTypeCss];
  }
  return s;
}

void ConfigureHighlighter(Highlighter& h, const FileTypeTable& table, int type, bool descriptionFile,
                          bool jscriptSetting) {
  h.Configure(HighlightSyntaxesOf(table, type));
  h.SetDisabled(table.disableSyntax);
  h.SetDescriptionFile(descriptionFile);
  h.SetJScriptSetting(jscriptSetting);
}

}  // namespace kastrell
