// The search hooks that come from a document's file type: the delimiter set
// of its syntax for whole words and the word at the caret, and its function
// patterns. The front end derives from this to add the status bar and the
// keystroke recorder.
#pragma once
#include "search/FindReplace.h"

namespace kastrell {

class DocumentTypeSearchHooks : public SearchHooks {
 public:
  // The syntax's delimiter set; only the blanks when the document has no syntax.
  std::u16string WordDelimiters(const CMyEditDoc& doc) override;
  // The document's copy of its type's "Function" and "Function2".
  FunctionPatterns DocumentFunctionPatterns(const CMyEditDoc& doc) override;
};

}  // namespace kastrell
