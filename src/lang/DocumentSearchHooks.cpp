#include "lang/DocumentSearchHooks.h"

#include "lang/FileTypes.h"
#include "text/CMyEditDoc.h"

namespace kastrell {

// Supplies search hooks from the document's file type: the syntax's delimiter set, or an empty
// string without one, and its stored function patterns.
std::u16string DocumentTypeSearchHooks::WordDelimiters(const CMyEditDoc& doc) {
  const SyntaxDef* syntax = DocumentSyntax(doc);
  return syntax ? std::u16string(syntax->DelimiterSet()) : std::u16string();
}

FunctionPatterns DocumentTypeSearchHooks::DocumentFunctionPatterns(const CMyEditDoc& doc) {
  return FunctionPatterns{doc.typeValues.function, doc.typeValues.function2};
}

}  // namespace kastrell
