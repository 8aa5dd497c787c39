// The meeting of file types and highlighting: which syntaxes a document of a
// type is highlighted with, taken from the file-type table.
#pragma once
#include "lang/Highlighter.h"

namespace kastrell {

struct FileTypeTable;

// The syntaxes of type `type` (for HTML and HTML-embedded types also the
// HTML, JavaScript, VBScript and CSS types'), as ApplyFileType acquired them.
HighlightSyntaxes HighlightSyntaxesOf(const FileTypeTable& table, int type);

// Prepares h for a document of the type: its syntaxes, the table's "Disable
// Syntax", the description-file colouring and [Files] "JScript". The caller
// then runs h.Recompute().
void ConfigureHighlighter(Highlighter& h, const FileTypeTable& table, int type, bool descriptionFile,
                          bool jscriptSetting);

}  // namespace kastrell
