#include "lang/FileTypeDelimiters.h"

#include <memory>

namespace kastrell {

// Builds a self-contained snapshot of type matching and delimiter sets, so it can be queried
// without touching the live table.
DelimitersOfFile FileTypeDelimiterSnapshot(const FileTypeTable& table) {
  struct Snapshot {
    FileTypeTable types;  // names and wildcards only: what matching reads
    std::vector<std::u16string> delimiters;
  };
  auto snap = std::make_shared<Snapshot>();
  for (int i = 0; i < table.Count(); ++i) {
    FileType t;
    t.extensions = table.types[std::size_t(i)].extensions;
    t.wildcard = table.types[std::size_t(i)].wildcard;
    snap->types.types.push_back(std::move(t));
    const SyntaxDef& syntax = table.syntax[std::size_t(i)];
    // Syntax disabled or no syntax path gives an empty set. A syntax with references gives its own
    // set. Otherwise the default set is used.
    if (table.disableSyntax || syntax.path.empty()) snap->delimiters.emplace_back();
    else if (syntax.refCount > 0) snap->delimiters.emplace_back(syntax.DelimiterSet());
    else snap->delimiters.emplace_back(DefaultDelimiterSet());
  }
  // The lambda holds the shared_ptr, so every copy of the returned function keeps the snapshot
  // alive.
  return [snap](const std::string& path) {
    // Matching uses the path alone, with an empty first line. An unmatched path gives an empty
    // set.
    const TypeMatch m = MatchFileType(snap->types, path, u"", false);
    return m.type >= 0 && std::size_t(m.type) < snap->delimiters.size() ? snap->delimiters[std::size_t(m.type)]
                                                                        : std::u16string();
  };
}

}  // namespace kastrell
