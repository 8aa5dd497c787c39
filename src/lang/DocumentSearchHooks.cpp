#include "lang/DocumentSearchHooks.h"

#include "lang/FileTypes.h"
#include "text/CMyEditDoc.h"

namespace kastrell {

std::u16string DocumentTypeSearchHooks::WordDelimiters(const CMyEditDoc& doc) {
  const SyntaxDef* syntax = DocumentSyntax(doc);
  return syntax ? std::u16string(syntax->DelimiterSet()) : std::u16string();
}

FunctionPatterns DocumentTypeSearchHooks::DocumentFunctionPatterns(const CMyEditDoc& doc) {
  const FileTypeTable& table = AppFileTypes();
  const int type = doc.FileType();
  if (type < 0 || type >= table.Count()) return {};
  return FunctionPatterns{table.types[std::size_t(type)].function, table.types[std::size_t(type)].function2};
}

}  // namespace kastrell
