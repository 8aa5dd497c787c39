// The delimiter sets of the file types, copied for a search that runs on a
// worker thread: the program's table may change (and parses syntax files
// lazily) while the search goes on.
#pragma once
#include "lang/FileTypes.h"
#include "search/FindInFiles.h"

namespace kastrell {

// A copy of the types' names and wildcards and of each type's delimiter set:
// the parsed syntax's own set, the default set for a type whose syntax is not
// loaded yet, only the blanks for a type without syntax.
DelimitersOfFile FileTypeDelimiterSnapshot(const FileTypeTable& table);

}  // namespace kastrell
