// The HTML tools of an editor pane: the texts of the HTML bar's table and the
// commands that put them into the document (insert, toggle a wrap, table,
// colour, image tag), the entity conversions and tag removal over the
// selection or the document, and the coloured HTML copy of lines.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "html/HtmlConvert.h"

namespace kastrell {

class CMyEditDoc;
class CMyEditView;
class DocumentSession;
struct CompletionTable;
struct GlobalOptions;

// ---- The HTML table: "htmlbar.acp", or "xhtmlbar.acp" with "XHTML" on.
CompletionTable& HtmlBarTable();
// Reads the table named by the option (empty when the file is missing).
void LoadHtmlBarTable(bool xhtml);
// The text of a key (looked up as auto-completion looks up its words), with
// "Lower Tag" applied when the options ask for it; empty when missing. The
// table is read again first when "XHTML" no longer names the file it holds.
std::u16string HtmlBarText(std::u16string_view key, const GlobalOptions& options);

// Whether the document's syntax is HTML or embeds HTML (its entity
// conversions then leave '<' and '>' alone).
bool IsHtmlDocument(const CMyEditDoc& doc);

// Inserts a text of the table with the template rules (replacing or wrapping
// the selection).
void InsertHtmlText(CMyEditView& view, std::u16string_view text);
// Toggle: when a stream selection (blanks at its ends aside) starts with the
// template's head and ends with its tail (ignoring case), and the two do not
// overlap, they are removed as one undo step and the inner text stays
// selected; otherwise the text wraps the selection. True when it unwrapped.
bool ToggleHtmlText(CMyEditView& view, std::u16string_view text);

enum class HtmlConversion { CharactersToEntities, EntitiesToCharacters, RemoveTags };
// Converts the stream selection, or the whole document when there is none,
// as one undo step, and selects the result. False when nothing changed (the
// document is then not touched) or it cannot be edited.
bool ConvertHtml(CMyEditView& view, HtmlConversion conversion);

// The copy-as-HTML text of the selection's lines (a selection that ends at
// column 0 leaves that line out), or of the whole document: the highlighted
// runs as FONT spans, in PRE with the editor font's face; lower-cased markup
// when lowerTags.
std::u16string HtmlCopyText(CMyEditView& view, std::u16string_view face, bool lowerTags);

}  // namespace kastrell
